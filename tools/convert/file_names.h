// File names as the system gives them: bytes, not always valid UTF-8. They
// travel through the tool's QStrings unchanged: a byte that is not part of
// valid UTF-8 is held as a lone surrogate U+DC80..U+DCFF and given back as
// that byte, so a name reaches open() exactly as it came from argv.
#pragma once

#include <QByteArray>
#include <QString>

namespace convert {

QString FileNameFromBytes(const QByteArray& bytes);
QByteArray FileNameBytes(const QString& name);

}  // namespace convert

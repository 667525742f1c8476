#include "vcl/design.h"

#include "vcl/exception.h"

namespace vcl {

void HandlerTable::Missing(const char* name) {
  throw Exception(QStringLiteral("The window has no handler %1 of the designed kind")
                      .arg(QString::fromUtf8(name)));
}

}  // namespace vcl

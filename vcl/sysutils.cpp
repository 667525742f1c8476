#include "vcl/sysutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "vcl/internal.h"

namespace vcl {

QString IntToHex(unsigned value, int digits) {
  return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString IntToStr(int value) {
  return QString::number(value);
}

QString FindDataFile(const QString& name) {
  QStringList folders = detail::Seams().dataSearchPath;
  if (folders.isEmpty()) {
    const QString exeDir = QCoreApplication::applicationDirPath();
    folders = {QDir::currentPath(), exeDir, exeDir + QStringLiteral("/../share/quorvane")};
  }
  for (const QString& folder : folders) {
    const QString path = QDir(folder).filePath(name);
    if (QFileInfo(path).isFile()) return QDir::cleanPath(path);
  }
  return name;
}

}  // namespace vcl

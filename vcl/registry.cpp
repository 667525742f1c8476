#include "vcl/registry.h"

#include <QDir>
#include <QFileInfo>

namespace vcl {

QString TRegistry::ConfigFolder() {
  const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (!xdg.isEmpty()) return xdg;
  return QDir::homePath() + QStringLiteral("/.config");
}

QString TRegistry::KeyPath(const QString& key) {
  QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  if (!parts.isEmpty() &&
      parts.first().compare(QStringLiteral("Software"), Qt::CaseInsensitive) == 0)
    parts.removeFirst();
  QString path = ConfigFolder();
  for (const QString& part : parts) path += QLatin1Char('/') + part;
  return path;
}

bool TRegistry::KeyExists(const QString& key) const {
  return QFileInfo(KeyPath(key)).isDir();
}

bool TRegistry::CreateKey(const QString& key) {
  const QString path = KeyPath(key);
  if (QFileInfo(path).isDir()) return true;
  return QDir().mkpath(path) && QFileInfo(path).isDir();
}

}  // namespace vcl

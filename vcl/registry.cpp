#include "vcl/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <map>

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

namespace {

// A settings file larger than this is not ours: it reads as empty.
constexpr qint64 kMaxValuesBytes = 64 * 1024;

QString ValuesPath(const QString& key) {
  return TRegistry::KeyPath(key) + QStringLiteral("/settings");
}

// The well-formed "name=value" lines of a key's file; anything else is dropped.
std::map<QString, QString> ReadValues(const QString& key) {
  std::map<QString, QString> values;
  QFile file(ValuesPath(key));
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxValuesBytes) return values;
  const QByteArray bytes = file.read(kMaxValuesBytes);
  for (const QByteArray& line : bytes.split('\n')) {
    const QString text = QString::fromUtf8(line).trimmed();
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq <= 0 || text.startsWith(QLatin1Char('#'))) continue;
    values[text.left(eq).trimmed()] = text.mid(eq + 1).trimmed();
  }
  return values;
}

}  // namespace

bool TRegistry::ReadBool(const QString& key, const QString& name, bool fallback) const {
  const std::map<QString, QString> values = ReadValues(key);
  const auto found = values.find(name);
  if (found == values.end()) return fallback;
  if (found->second == QStringLiteral("1")) return true;
  if (found->second == QStringLiteral("0")) return false;
  return fallback;
}

bool TRegistry::WriteBool(const QString& key, const QString& name, bool value) {
  std::map<QString, QString> values = ReadValues(key);
  values[name] = value ? QStringLiteral("1") : QStringLiteral("0");
  if (!CreateKey(key)) return false;
  QByteArray bytes;
  for (const auto& [n, v] : values)
    bytes += (n + QLatin1Char('=') + v + QLatin1Char('\n')).toUtf8();
  // Written beside the file and renamed over it, so a crash or a full disk
  // never leaves half a file.
  QSaveFile file(ValuesPath(key));
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace vcl

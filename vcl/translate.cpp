#include "vcl/translate.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>
#include <QtEndian>
#include <vector>

#include "vcl/sysutils.h"

namespace vcl {

namespace {

struct Catalog {
  QString language = QStringLiteral("en");
  QHash<QString, QString> texts;
  std::vector<std::pair<std::string, QString>> templates;  // msgids with placeholders
};

Catalog& Current() {
  static Catalog catalog;
  return catalog;
}

// Reads a gettext .mo file: a header of 32-bit words (magic, revision,
// count, offset of the original strings' table, of the translations' table),
// each table holding a length and an offset per string. Empty when unusable.
QHash<QString, QString> ReadMo(const QByteArray& bytes) {
  QHash<QString, QString> texts;
  if (bytes.size() < 20) return texts;
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
  const bool little = qFromLittleEndian<quint32>(data) == 0x950412deu;
  if (!little && qFromBigEndian<quint32>(data) != 0x950412deu) return texts;
  const auto word = [&](qsizetype at) -> quint32 {
    if (at < 0 || at + 4 > bytes.size()) return 0xffffffffu;
    return little ? qFromLittleEndian<quint32>(data + at) : qFromBigEndian<quint32>(data + at);
  };
  const auto text = [&](quint32 table, quint32 i, QString& out) {
    const quint32 length = word(qsizetype(table) + 8 * qsizetype(i));
    const quint32 offset = word(qsizetype(table) + 8 * qsizetype(i) + 4);
    if (qint64(offset) + length > bytes.size()) return false;
    out = QString::fromUtf8(bytes.constData() + offset, qsizetype(length));
    return true;
  };
  const quint32 count = word(8), originals = word(12), translations = word(16);
  for (quint32 i = 0; i < count; ++i) {
    QString msgid, msgstr;
    if (!text(originals, i, msgid) || !text(translations, i, msgstr)) return {};
    if (!msgid.isEmpty() && !msgstr.isEmpty()) texts.insert(msgid, msgstr);
  }
  return texts;
}

// "de_DE.UTF-8@euro" gives "de_DE" and "de".
void AddLanguage(const QString& setting, QStringList& languages) {
  QString name = setting.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
  if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX")) return;
  languages << name;
  const QString base = name.section(QLatin1Char('_'), 0, 0);
  if (base != name) languages << base;
}

// Qt's own texts (the file dialog's, the replace question's buttons) in the
// same language, from Qt's catalogs where they are installed
// (qt6-translations-l10n); without them those stay English.
void UseQtCatalog(const QString& language) {
  static QTranslator* qt = nullptr;
  if (qt != nullptr) {
    QCoreApplication::removeTranslator(qt);
    delete qt;
    qt = nullptr;
  }
  if (language == QLatin1String("en") || QCoreApplication::instance() == nullptr) return;
  auto* translator = new QTranslator;
  if (translator->load(QStringLiteral("qtbase_") + language,
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(translator)) {
    qt = translator;
    return;
  }
  delete translator;
}

// A value filled into a message is itself translated when it is a text of
// the catalogs of more than one word (a cable's name): a single word is a
// name of the user's (a program called OK) and stays as it is.
void TranslateValues(calcfile::MessageValues& values) {
  for (auto& [name, value] : values)
    if (value.find(' ') != std::string::npos) value = TrFilled(value).toStdString();
}

QString Translated(const QString& english) {
  return Current().texts.value(english, english);
}

}  // namespace

QStringList PreferredLanguages() {
  QStringList languages;
  for (const QString& entry : qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':')))
    AddLanguage(entry, languages);
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QString value = qEnvironmentVariable(variable);
    if (value.isEmpty()) continue;
    AddLanguage(value, languages);
    break;
  }
  languages.removeDuplicates();
  return languages;
}

QString UseLanguage(const QStringList& languages) {
  Catalog catalog;
  for (const QString& language : languages) {
    if (language == QLatin1String("en") || language.startsWith(QLatin1String("en_"))) break;
    const QString path = FindDataFile(QStringLiteral("locale/%1.mo").arg(language));
    if (path.isEmpty()) continue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    catalog.texts = ReadMo(file.readAll());
    if (catalog.texts.isEmpty()) continue;
    catalog.language = language;
    break;
  }
  for (auto it = catalog.texts.cbegin(); it != catalog.texts.cend(); ++it) {
    const std::string msgid = it.key().toStdString();
    if (calcfile::HasPlaceholders(msgid)) catalog.templates.emplace_back(msgid, it.value());
  }
  Current() = std::move(catalog);
  UseQtCatalog(Current().language);
  return Current().language;
}

QString CurrentLanguage() {
  return Current().language;
}

QString Tr(const char* english) {
  return Translated(QString::fromUtf8(english));
}

QString Tr(const QString& english) {
  return Translated(english);
}

QString Tr(const calcfile::Message& message) {
  calcfile::MessageValues values = message.values;
  TranslateValues(values);
  return QString::fromStdString(
      calcfile::FillMessage(Tr(QString::fromStdString(message.text)).toStdString(), values));
}

QString TrFilled(const std::string& english) {
  const QString text = QString::fromStdString(english);
  const auto exact = Current().texts.constFind(text);
  if (exact != Current().texts.cend()) return *exact;
  for (const auto& [msgid, translation] : Current().templates) {
    std::optional<calcfile::MessageValues> values = calcfile::MatchMessage(msgid, english);
    if (!values) continue;
    TranslateValues(*values);
    return QString::fromStdString(calcfile::FillMessage(translation.toStdString(), *values));
  }
  return text;
}

QString TrFilled(const QString& english) {
  return TrFilled(english.toStdString());
}

QString TranslateHtml(const QString& html) {
  if (Current().texts.isEmpty()) return html;
  static const QRegularExpression block(QStringLiteral("<(title|h1|h2|p|li)>(.*?)</\\1>"),
                                        QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression space(QStringLiteral("\\s+"));
  QString out;
  qsizetype done = 0;
  for (auto it = block.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QString inner = m.captured(2).simplified();
    out += html.mid(done, m.capturedStart(2) - done);
    out += Current().texts.value(inner, m.captured(2));
    done = m.capturedEnd(2);
  }
  out += html.mid(done);
  return out;
}

}  // namespace vcl

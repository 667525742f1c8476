// The tool in the user's language: the catalogs are gettext's compiled
// message files ("locale/fr.mo" among the data files, made from po/fr.po),
// looked up by the English text. Without a catalog every text stays English.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "calcfile/message.h"

namespace vcl {

// The languages the user asks for, most wanted first, as gettext reads them:
// LANGUAGE (a colon-separated list), else LC_ALL, LC_MESSAGES, LANG.
// "de_DE.UTF-8" gives "de_DE" and then "de".
QStringList PreferredLanguages();

// Uses the first of languages that has a catalog ("en" and an empty list
// give English); returns the language in use.
QString UseLanguage(const QStringList& languages);

// The language in use: "fr", or "en" when no catalog is loaded.
QString CurrentLanguage();

// The text in the language in use; the English text when it has none.
QString Tr(const char* english);
QString Tr(const QString& english);

// The message's template translated, then filled with its values (those of
// more than one word translated too).
QString Tr(const calcfile::Message& message);

// A message that arrives already filled in English: translated as it
// stands, or as the catalog's template it fills (its values of more than
// one word translated too where the catalog has them); else unchanged.
QString TrFilled(const std::string& english);
QString TrFilled(const QString& english);

// An HTML page with the inner text of each <title>, <h1>, <h2>, <p> and
// <li> translated, its white space taken as single spaces.
QString TranslateHtml(const QString& html);

}  // namespace vcl

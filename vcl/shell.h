// Handing a link (mailto: or a web address) to the desktop. The opener is
// replaceable, so tests can record the links instead of starting a browser.
#pragma once

#include <QString>
#include <functional>

namespace vcl {

using UrlOpener = std::function<bool(const QString& url)>;

// Opens url with the current opener (QDesktopServices::openUrl by default).
bool OpenUrl(const QString& url);
// Replaces the opener; an empty function restores the default.
void SetUrlOpener(UrlOpener opener);

}  // namespace vcl

#include "vcl/shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace vcl {

namespace {
UrlOpener& Opener() {
  static UrlOpener opener;
  return opener;
}
}  // namespace

bool OpenUrl(const QString& url) {
  if (Opener()) return Opener()(url);
  return QDesktopServices::openUrl(QUrl(url));
}

void SetUrlOpener(UrlOpener opener) {
  Opener() = std::move(opener);
}

}  // namespace vcl

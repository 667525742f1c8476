#include "vcl/helpviewer.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>

#include "vcl/forms.h"
#include "vcl/sysutils.h"
#include "vcl/translate.h"

namespace vcl {

namespace {

QPointer<QTextBrowser>& Viewer() {
  static QPointer<QTextBrowser> viewer;
  return viewer;
}

// A top-level window; it belongs to the main form when there is one, so it
// goes away with the tool.
QTextBrowser* MakeViewer() {
  QWidget* owner = nullptr;
  if (Application != nullptr && Application->MainForm() != nullptr)
    owner = Application->MainForm()->Window();
  auto* browser = new QTextBrowser(owner);
  browser->setWindowFlags(Qt::Window);
  browser->setAttribute(Qt::WA_DeleteOnClose);
  browser->setObjectName(QStringLiteral("HelpViewer"));
  browser->setOpenExternalLinks(true);
  browser->resize(560, 480);
  // Escape closes it, as it does any viewer window on the desktop.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), browser);
  escape->setContext(Qt::WindowShortcut);
  QObject::connect(escape, &QShortcut::activated, browser, &QWidget::close);
  return browser;
}

}  // namespace

bool ShowHelp(const QString& helpFile, int command, int /*data*/) {
  if (command != HELP_CONTENTS) return false;
  const QString path = FindDataFile(helpFile);
  if (!QFileInfo(path).isFile()) return false;

  QPointer<QTextBrowser>& viewer = Viewer();
  if (viewer == nullptr) viewer = MakeViewer();
  // The file is HTML whatever its extension says; its texts are shown in
  // the language in use.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  viewer->setHtml(TranslateHtml(QString::fromUtf8(file.readAll())));
  viewer->moveCursor(QTextCursor::Start);
  const QString title = viewer->documentTitle();
  viewer->setWindowTitle(title.isEmpty() ? Tr("Help") : title);
  viewer->show();
  viewer->raise();
  viewer->activateWindow();
  return true;
}

QTextBrowser* HelpViewer() {
  return Viewer().data();
}

}  // namespace vcl

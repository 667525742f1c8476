#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>

#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/helpviewer.h"
#include "vcl/internal.h"
#include "vcl/translate.h"

namespace vcl {

TApplication* Application = nullptr;

namespace {
TScreen theScreen;
}
TScreen* Screen = &theScreen;

int TScreen::Width() const {
  if (detail::Seams().screenWidth > 0) return detail::Seams().screenWidth;
  const QScreen* s = QGuiApplication::primaryScreen();
  return s != nullptr ? s->geometry().width() : 0;
}

int TScreen::Height() const {
  if (detail::Seams().screenHeight > 0) return detail::Seams().screenHeight;
  const QScreen* s = QGuiApplication::primaryScreen();
  return s != nullptr ? s->geometry().height() : 0;
}

void Dispatch(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Exception& e) {
    if (Application != nullptr) Application->ShowException(e);
  } catch (const std::exception& e) {
    if (Application != nullptr) Application->ShowException(QString::fromLocal8Bit(e.what()));
  }
}

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr) {
  if (QApplication::instance() == nullptr) ownApp_ = std::make_unique<QApplication>(argc, argv);
  Application = this;
  // Help commands go to the tool's own help viewer unless a handler is set.
  helpHandler_ = ShowHelp;
}

TApplication::~TApplication() {
  DestroyForms();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {}

void TApplication::SetTitle(const QString& title) {
  title_ = title;
  // The name the desktop shows for the tool. (Not the display name: Qt would
  // append that to every window caption.)
  QCoreApplication::setApplicationName(title);
}

void TApplication::Register(TForm* form, std::function<void()> clear) {
  forms_.emplace_back(form, std::move(clear));
  if (mainForm_ == nullptr) mainForm_ = form;
}

void TApplication::Run() {
  if (terminated_ || mainForm_ == nullptr) return;
  mainForm_->Show();
  if (terminated_) return;
  if (auto hook = std::move(detail::Seams().runHook)) {
    detail::Seams().runHook = nullptr;
    QTimer::singleShot(0, [hook] { Dispatch(hook); });
  }
  for (auto& command : startCommands_)
    QTimer::singleShot(0, [command = std::move(command)] { Dispatch(command); });
  startCommands_.clear();
  QEventLoop loop;
  loop_ = &loop;
  loop.exec();
  loop_ = nullptr;
}

void TApplication::Terminate() {
  terminated_ = true;
  if (loop_ != nullptr) loop_->quit();
}

void TApplication::ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool TApplication::HelpCommand(int command, int data) {
  if (!helpHandler_) return false;
  return helpHandler_(helpFile_, command, data);
}

void TApplication::ShowException(const Exception& e) {
  ShowException(e.Message);
}

void TApplication::ShowException(const QString& message) {
  QString text = TrFilled(message);
  if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
  MessageBox(mainForm_ != nullptr ? mainForm_->Handle() : nullptr, text, title_,
             MB_OK | MB_ICONERROR);
}

void TApplication::DestroyForms() {
  while (!forms_.empty()) {
    auto [form, clear] = forms_.back();
    forms_.pop_back();
    form->DoDestroy();
    if (form == mainForm_) mainForm_ = nullptr;
    clear();
    delete form;
  }
}

}  // namespace vcl

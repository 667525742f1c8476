// Forms (the tool's windows), the screen and the application object.
//
// A form is a top-level QWidget holding an optional menu bar and, below it,
// the client area in which the controls lie at their designed client-pixel
// positions. Outer sizes (Width, Height) follow from the client size with a
// fixed, platform-independent frame: a border of 4 pixels (sizeable) or 3
// (single, dialog) on every side, a 19-pixel title bar, and 19 pixels for a
// menu bar. So the main window's designed 410 x 565 is always a 402 x 519
// client area, whatever the window manager draws around it. Left and Top are
// the position the tool decided for the outer frame: the form keeps it and
// hands it to the window system as a request. Where the window system finally
// puts the window (it may nudge a frame placed off the screen, some time
// later) does not change what Left and Top report.
#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "vcl/component.h"
#include "vcl/controls.h"
#include "vcl/design.h"
#include "vcl/exception.h"
#include "vcl/graphics.h"
#include "vcl/menus.h"

class QApplication;
class QEventLoop;

namespace vcl {

namespace detail {
class FormWindow;
class ClientArea;
}  // namespace detail

class TForm : public TComponent {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  // Applies a design: window settings, then the components in table order,
  // with their events bound through handlers. Call once, in the constructor.
  void LoadDesign(const FormDesign& design, const HandlerTable& handlers);
  // The owned component of that name and class; throws vcl::Exception when
  // there is none (a design and its window class disagree).
  template <class T>
  T* Find(const QString& name) const {
    T* found = dynamic_cast<T*>(FindComponent(name));
    if (found == nullptr) MissingComponent(name);
    return found;
  }

  QString Caption() const;
  void SetCaption(const QString& caption);

  // Position of the outer frame on the screen, as decided (see above).
  int Left() const;
  int Top() const;
  void SetLeft(int left);
  void SetTop(int top);
  // Outer size (client size plus the fixed frame, see above).
  int Width() const;
  int Height() const;
  void SetWidth(int width);
  void SetHeight(int height);
  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientWidth(int width);
  void SetClientHeight(int height);

  // bsSizeable: the user can drag the frame; bsSingle, bsDialog: fixed size.
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  // Without biMinimize/biMaximize the title bar has no such buttons; empty:
  // no system menu and no close button either. The window system learns this
  // from the window's hints (Motif hints on X11); a window manager that shows
  // a close button anyway gets Close when it is used.
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons icons);
  // When set, or with a fixed border style, the window system holds the
  // window at the size the code last gave it (minimum = maximum in its size
  // hints): the user cannot resize or maximise it.
  bool FixedSize() const { return fixedSize_ || borderStyle_ != bsSizeable; }
  void SetFixedSize(bool fixed);

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);
  // The pointer shape over the client area (children without a cursor of
  // their own show it too).
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);
  // When set, the form's OnKeyPress sees character keys before its controls.
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool preview) { keyPreview_ = preview; }

  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* menu);

  // Draws on the persistent image of the client area that the window paints
  // from; drawing outside OnPaint shows at once (the touched area is
  // repainted). The image is cleared to Color each time the form is shown and
  // grows or shrinks with the client area.
  TCanvas* Canvas();

  // Shows the form modally: the other windows are disabled and a nested loop
  // runs until ModalResult becomes non-zero (Close sets mrCancel); the form
  // is then hidden (OnHide runs) and the result returned.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return modalResult_; }
  // A non-zero result ends the modal loop.
  void SetModalResult(TModalResult result);
  // Closes the form: a modal form ends its loop with mrCancel, the main form
  // ends Application->Run, any other form is hidden.
  void Close();
  // OnShow runs just before the window becomes visible.
  void Show();
  // OnHide runs while the window is still visible, just before hiding.
  void Hide();
  bool Visible() const;
  // Activates the window and gives it the keyboard focus.
  void SetFocus();
  // Paints the client area at once / schedules a paint.
  void Repaint();
  void Invalidate();

  // The owner for message boxes.
  HWND Handle() const;
  // The top-level window and its client area, for tests and the layer.
  QWidget* Window() const;
  QWidget* ClientWidget() const;
  // The client area as displayed: the form's image with every control painted
  // over it, client coordinates.
  QImage ClientImage() const;

  TNotifyEvent OnCreate;   // after the design is loaded (Application->CreateForm)
  TNotifyEvent OnDestroy;  // before the form is destroyed (by the application)
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  // Runs on every paint of the client area, before the image is put on the
  // screen; draw through Canvas().
  TNotifyEvent OnPaint;
  // The client area changed size; delivered only after OnCreate has run, and
  // not again while a handler is running that changed the size itself.
  TNotifyEvent OnResize;
  TMouseEvent OnMouseDown;  // client coordinates; any button
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TKeyPressEvent OnKeyPress;  // character keys only
  TKeyEvent OnKeyDown;

  // Runs OnCreate / OnDestroy (the application object calls these).
  void DoCreate();
  void DoDestroy();

 private:
  friend class detail::FormWindow;
  friend class detail::ClientArea;
  [[noreturn]] static void MissingComponent(const QString& name);
  QWidget* ContainerFor(const char* parent) const;
  void CreateComponent(const ComponentDesign& design, const HandlerTable& handlers);
  void ApplyTabOrder(const FormDesign& design);
  void ApplyWindowFlags();
  void RequestPosition();
  void Moved(const QPoint& at);
  int FrameWidth() const;
  int FrameHeight() const;
  int MenuHeight() const;
  void SetClientSize(int width, int height);
  void Layout();
  void ResizeClientImage();
  void ClearClientImage();
  void ClientResized();

  detail::FormWindow* window_;
  detail::ClientArea* client_;
  QImage image_;
  std::unique_ptr<TCanvas> canvas_;
  TMainMenu* menu_ = nullptr;
  int left_ = 0, top_ = 0;  // the decided position of the outer frame
  TBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  bool fixedSize_ = false;
  TColor color_ = clBtnFace;
  TFont font_;
  TCursor cursor_ = crDefault;
  bool keyPreview_ = false;
  bool created_ = false;
  bool inResize_ = false;
  bool modal_ = false;
  TModalResult modalResult_ = mrNone;
  QEventLoop* modalLoop_ = nullptr;
};

// The primary display.
class TScreen {
 public:
  // Full size in pixels of the primary display (not the work area), or the
  // size a test set with vcl::testing::SetScreenSize.
  int Width() const;
  int Height() const;
};
extern TScreen* Screen;

// Opens help: (help file, command, data) -> handled. Set by the help viewer.
using HelpHandler = std::function<bool(const QString& helpFile, int command, int data)>;

class TApplication : public TComponent {
 public:
  // Makes the global Application. Creates the QApplication when there is
  // none yet (a test has its own) and owns it then.
  TApplication(int& argc, char** argv);
  // Destroys the forms that are left (OnDestroy first, last created first),
  // clears their global pointers, and clears Application.
  ~TApplication() override;

  void Initialize();
  QString Title() const { return title_; }
  void SetTitle(const QString& title);
  QString HelpFile() const { return helpFile_; }
  void SetHelpFile(const QString& file) { helpFile_ = file; }

  // Creates a form of class T, stores it in ref (before its OnCreate runs),
  // and runs its OnCreate. The first form created is the main form.
  template <class T>
  void CreateForm(T*& ref) {
    T* form = new T(this);
    ref = form;
    Register(form, [&ref] { ref = nullptr; });
    form->DoCreate();
  }

  // Unless Terminate was called: shows the main form and runs the event loop
  // until the main form closes (or Terminate). The forms live on until the
  // application object is destroyed.
  void Run();
  // Runs fn once Run's event loop is running with the main form shown (after
  // the test seam's run hook), as a command of the loop.
  void RunWhenStarted(std::function<void()> fn) { startCommands_.push_back(std::move(fn)); }
  // Ends the tool: Run returns (or, called before Run, never shows anything).
  void Terminate();
  bool Terminated() const { return terminated_; }
  TForm* MainForm() const { return mainForm_; }
  // Handles pending events, then returns.
  void ProcessMessages();

  // Passes (HelpFile, command, data) to the help handler; false without one.
  bool HelpCommand(int command, int data);
  void SetHelpHandler(HelpHandler handler) { helpHandler_ = std::move(handler); }

  // The standard error box: the message with a full stop appended when it
  // lacks one, the application title as caption, the error icon and OK.
  void ShowException(const Exception& e);
  void ShowException(const QString& message);

 private:
  void Register(TForm* form, std::function<void()> clear);
  void DestroyForms();

  std::unique_ptr<QApplication> ownApp_;
  std::vector<std::function<void()>> startCommands_;
  QString title_;
  QString helpFile_;
  TForm* mainForm_ = nullptr;
  std::vector<std::pair<TForm*, std::function<void()>>> forms_;
  HelpHandler helpHandler_;
  bool terminated_ = false;
  QEventLoop* loop_ = nullptr;
};
extern TApplication* Application;

// Runs fn; a vcl::Exception (or std::exception) escaping it is shown with
// Application->ShowException. Every event of the layer goes through here.
void Dispatch(const std::function<void()>& fn);

}  // namespace vcl

// Helpers shared by the layer's own source files; not part of its interface.
#pragma once

#include <QCursor>
#include <QFileDialog>
#include <QKeyEvent>
#include <deque>
#include <optional>

#include "vcl/testing.h"
#include "vcl/types.h"

namespace vcl::detail {

Qt::CursorShape ToQtCursor(TCursor cursor);
// The virtual key code of a Qt key event (0 for keys without one).
WORD VirtualKey(const QKeyEvent* event);
TShiftState ShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);
TMouseButton MouseButton(Qt::MouseButton button);
// A key that produces a character: printable text, or Enter, Esc, Backspace.
// Tab is the form's navigation key and does not count.
bool CharacterKey(const QKeyEvent* event, QChar& key);

// What the test seams hold.
struct SeamState {
  bool interceptMessages = false;
  std::vector<testing::Message> messages;
  std::function<void(const testing::Message&)> messageHook;

  bool interceptFileDialogs = false;
  std::deque<std::optional<QString>> fileAnswers;  // nullopt: cancel
  std::vector<testing::FileDialogRecord> fileDialogs;

  int screenWidth = 0, screenHeight = 0;
  QStringList dataSearchPath;
  std::function<void()> runHook;
};
SeamState& Seams();

// Records a message box when messages are intercepted; true if it did.
bool InterceptMessage(const QString& text, const QString& caption, bool error);

}  // namespace vcl::detail

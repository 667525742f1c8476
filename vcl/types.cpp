#include "vcl/types.h"

#include <QColor>
#include <QKeyEvent>

#include "vcl/internal.h"

namespace vcl {

QColor ToQColor(TColor color) {
  switch (color) {
    case clBtnFace:
      return QColor(212, 208, 200);
    case clWindowText:
      return QColor(0, 0, 0);
    case clWindow:
    case clBtnHighlight:
      return QColor(255, 255, 255);
    case clBtnShadow:
      return QColor(128, 128, 128);
    default:
      return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
  }
}

TColor ColorFromRgb(int r, int g, int b) {
  return RGB(r, g, b);
}

namespace detail {

Qt::CursorShape ToQtCursor(TCursor cursor) {
  switch (cursor) {
    case crSizeNWSE:
      return Qt::SizeFDiagCursor;
    case crHourGlass:
      return Qt::WaitCursor;
    case crHandPoint:
      return Qt::PointingHandCursor;
    case crSizeAll:
      return Qt::SizeAllCursor;
    case crArrow:
    default:
      return Qt::ArrowCursor;
  }
}

WORD VirtualKey(const QKeyEvent* event) {
  const int key = event->key();
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9) ||
      key == Qt::Key_Space)
    return static_cast<WORD>(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<WORD>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Shift:
      return VK_SHIFT;
    case Qt::Key_Control:
      return VK_CONTROL;
    case Qt::Key_Alt:
      return VK_MENU;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Delete:
      return VK_DELETE;
    default:
      return 0;
  }
}

TShiftState ShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

TMouseButton MouseButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton:
      return mbRight;
    case Qt::MiddleButton:
      return mbMiddle;
    default:
      return mbLeft;
  }
}

bool CharacterKey(const QKeyEvent* event, QChar& key) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      key = QChar('\r');
      return true;
    case Qt::Key_Escape:
      key = QChar(0x1B);
      return true;
    case Qt::Key_Backspace:
      key = QChar('\b');
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return false;
    default:
      break;
  }
  const QString text = event->text();
  if (text.isEmpty()) return false;
  key = text.at(0);
  return key.isPrint() || key.unicode() < 0x20;
}

}  // namespace detail
}  // namespace vcl

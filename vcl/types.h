// Basic types of the platform layer: colours, cursors, rectangles, key and
// mouse codes, event signatures and the constants the windows use.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class QColor;
class QWidget;

namespace vcl {

// Root of every component, bitmap and event sender.
class TObject {
 public:
  virtual ~TObject() = default;
};

// ---- Colours ----------------------------------------------------------------

// 0x00BBGGRR for plain colours; values with the top bit set name a system
// colour that ToQColor resolves to a fixed RGB value.
using TColor = std::uint32_t;

constexpr TColor RGB(int r, int g, int b) {
  return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) {
  return static_cast<int>(c & 0xFF);
}
constexpr int GetGValue(TColor c) {
  return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int GetBValue(TColor c) {
  return static_cast<int>((c >> 16) & 0xFF);
}

inline constexpr TColor clBlack = RGB(0, 0, 0);
inline constexpr TColor clWhite = RGB(255, 255, 255);
inline constexpr TColor clBlue = RGB(0, 0, 255);
inline constexpr TColor clGray = RGB(128, 128, 128);
inline constexpr TColor clSilver = RGB(192, 192, 192);
// System colours.
inline constexpr TColor clBtnFace = 0x8000000F;       // window and control face: (212, 208, 200)
inline constexpr TColor clWindowText = 0x80000008;    // text: black
inline constexpr TColor clWindow = 0x80000005;        // edit background: white
inline constexpr TColor clBtnShadow = 0x80000010;     // (128, 128, 128)
inline constexpr TColor clBtnHighlight = 0x80000014;  // white
// What GetPixel returns for a point outside the canvas (all 32 bits set).
inline constexpr TColor CLR_INVALID = 0xFFFFFFFF;

// Resolves system colours; plain colours map straight.
QColor ToQColor(TColor color);
TColor ColorFromRgb(int r, int g, int b);

// ---- Cursors ----------------------------------------------------------------

using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

// ---- Rectangles -------------------------------------------------------------

// Left and top inside, right and bottom outside.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};
constexpr TRect Rect(int left, int top, int right, int bottom) {
  return TRect{left, top, right, bottom};
}

// ---- Mouse and keyboard -----------------------------------------------------

enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16,
                             ssMiddle = 32;

// Virtual key codes as OnKeyDown reports them (letters and digits are their
// upper-case ASCII codes).
using WORD = std::uint16_t;
inline constexpr WORD VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17,
                      VK_MENU = 18, VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34,
                      VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39,
                      VK_DOWN = 40, VK_DELETE = 46, VK_F1 = 112;

// ---- Events -----------------------------------------------------------------

// Handlers are plain callables; the form's design binds them by name. An
// exception escaping a handler is reported by Application->ShowException and
// the tool goes on.
using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// Character keys only (letters, digits, space, Enter '\r', Esc '\x1b',
// Backspace '\b'); setting Key to 0 swallows it.
using TKeyPressEvent = std::function<void(TObject* Sender, QChar& Key)>;
// Every key that reaches the control, as a virtual key code; setting Key to 0
// swallows it.
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;

// ---- Windows and message boxes ----------------------------------------------

// The owner handle of message boxes: a form's top-level widget.
using HWND = QWidget*;

inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr int IDOK = 1;

// Modal results.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2;

// Help commands.
inline constexpr int HELP_CONTENTS = 3;

// ---- Enumerations of the controls -------------------------------------------

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
using TBorderIcons = unsigned;
inline constexpr TBorderIcons biSystemMenu = 1, biMinimize = 2, biMaximize = 4;

enum TPenStyle { psSolid, psDot, psClear };
enum TBrushStyle { bsSolid, bsClear };

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine };
enum TBevelStyle { bsLowered, bsRaised };
enum TPanelBevel { bvNone, bvLowered, bvRaised };

enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle { tsNone, tsAuto, tsManual };
enum TTrackBarOrientation { trHorizontal, trVertical };

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

using TOpenOptions = unsigned;
inline constexpr TOpenOptions ofReadOnly = 1, ofOverwritePrompt = 2, ofHideReadOnly = 4,
                              ofAllowMultiSelect = 8, ofFileMustExist = 16;

}  // namespace vcl

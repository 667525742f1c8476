// The selection window (unit options): the opened picture with a dotted
// selection rectangle and two corner handles; a key closes it and leaves the
// main window's SourceBitmap cropped to the selection.
#pragma once

#include <cstdint>

#include "calcfile/region.h"
#include "vcl/vcl.h"

class TForm2 : public vcl::TForm {
 public:
  explicit TForm2(vcl::TComponent* owner);
  ~TForm2() override;

  // ---- Components
  vcl::TCheckBox* CheckBox1 = nullptr;  // "Stretch image"
  vcl::TCheckBox* CheckBox2 = nullptr;  // "Entire Image"

  // ---- Handlers
  void FormShow(vcl::TObject* Sender);
  void FormPaint(vcl::TObject* Sender);
  void FormResize(vcl::TObject* Sender);
  void FormMouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                     int Y);
  void FormMouseMove(vcl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
  void FormMouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                   int Y);
  void CheckBox1KeyDown(vcl::TObject* Sender, vcl::WORD& Key, vcl::TShiftState Shift);
  void CheckBox1Enter(vcl::TObject* Sender);
  void FormHide(vcl::TObject* Sender);

  // ---- Operations
  // Draws the committed selection on a clean copy of the picture and paints
  // it onto the window.
  void RedrawSelection();
  // The cursor for the pointer at (x, y) in picture pixels.
  void ShowCursorAt(int x, int y);
  // The pending move: the selection shifted by (dx, dy).
  void TrackMove(int dx, int dy);
  // The pending move's or resize's frame, painted onto the window.
  void DrawMove();
  void DrawResize();
  // The committed selection as a region, and a region committed.
  calcfile::Region Selection() const;
  void Commit(const calcfile::Region& region);
  // The region SourceBitmap is cropped to as the window hides: the whole
  // picture with "Entire Image", else the committed selection.
  calcfile::Region ChosenRegion() const;

  // ---- Fields
  vcl::TBitmap* WorkBitmap = nullptr;
  std::int32_t PicWidth = 0;
  std::int32_t PicHeight = 0;
  std::int32_t SelLeft = 0;
  std::int32_t SelTop = 0;
  std::int32_t SelRight = 0;
  std::int32_t SelBottom = 0;
  std::int32_t DragCorner = 0;
  std::int32_t PendingX = 0;
  std::int32_t PendingY = 0;
  std::int32_t GrabX = 0;
  std::int32_t GrabY = 0;
  std::int32_t MoveLeft = 0;
  std::int32_t MoveRight = 0;
  std::int32_t MoveTop = 0;
  std::int32_t MoveBottom = 0;
  bool Ready = false;
  bool Resizing = false;
  bool Moving = false;
  // Why the picture could not be loaded at the last show (empty when it
  // was). The window then closes at once and SourceBitmap stays empty.
  QString LoadError;
};

extern TForm2* Form2;

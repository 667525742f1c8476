// The selection window: the picture at its natural size with a dotted
// selection rectangle and two handles. The rectangle is moved or resized at
// either corner (the screen's shape unless "Stretch image" is checked) by
// the core's region rules (calcfile/region.h), and only then drawn; a key
// closes the window, and as it hides SourceBitmap is cropped to the region
// the core's rules give: the selection, or the whole picture with "Entire
// Image".
#include "options/form2.h"

#include <cstdlib>

#include "calcfile/region.h"
#include "forms/designs.h"
#include "main/form1.h"

using vcl::TObject;

TForm2* Form2 = nullptr;

namespace {

// The picture's top-left pixel lies at this client position.
constexpr int kPicLeft = 2;
constexpr int kPicTop = 22;
// Size of the black corner handles.
constexpr int kHandle = 6;
// A press or hover within this distance of a corner point, in both axes,
// is on that corner.
constexpr int kCornerReach = 5;
// Pictures narrower than this still get a client area this wide (plus 4).
constexpr int kMinPicArea = 250;

// DragCorner 1 is the top-left corner, 2 the bottom-right one.
calcfile::Corner DraggedCornerOf(int dragCorner) {
  return dragCorner == 1 ? calcfile::Corner::TopLeft : calcfile::Corner::BottomRight;
}

bool NearPoint(int x, int y, int px, int py) {
  return std::abs(x - px) <= kCornerReach && std::abs(y - py) <= kCornerReach;
}

// Every drawing sequence begins with the dotted outline and a clear inside,
// and erases earlier drawing by copying the whole picture again.
void BeginFrame(vcl::TCanvas* work, const vcl::TBitmap* source) {
  work->Pen.Style = vcl::psDot;
  work->Brush.Style = vcl::bsClear;
  const vcl::TRect all = vcl::Rect(0, 0, source->Width(), source->Height());
  work->CopyRect(all, source->Canvas(), all);
}

// After the outline: the handles are solid black blocks.
void SolidBlack(vcl::TCanvas* work) {
  work->Pen.Style = vcl::psSolid;
  work->Brush.Style = vcl::bsSolid;
  work->Brush.Color = vcl::clBlack;
}

// A whole selection frame on the work copy: the picture, the dotted outline
// of (left, top, right, bottom) and its two corner handles.
void DrawSelectionFrame(vcl::TCanvas* work, const vcl::TBitmap* source, int left, int top,
                        int right, int bottom) {
  BeginFrame(work, source);
  work->Rectangle(left, top, right, bottom);
  SolidBlack(work);
  work->Rectangle(left, top, left + kHandle, top + kHandle);
  work->Rectangle(right, bottom, right - kHandle, bottom - kHandle);
}

}  // namespace

TForm2::TForm2(vcl::TComponent* owner) : TForm(owner) {
  vcl::HandlerTable handlers;
  handlers.Add("FormShow", this, &TForm2::FormShow);
  handlers.Add("FormPaint", this, &TForm2::FormPaint);
  handlers.Add("FormResize", this, &TForm2::FormResize);
  handlers.Add("FormMouseDown", this, &TForm2::FormMouseDown);
  handlers.Add("FormMouseMove", this, &TForm2::FormMouseMove);
  handlers.Add("FormMouseUp", this, &TForm2::FormMouseUp);
  handlers.Add("CheckBox1KeyDown", this, &TForm2::CheckBox1KeyDown);
  handlers.Add("CheckBox1Enter", this, &TForm2::CheckBox1Enter);
  handlers.Add("FormHide", this, &TForm2::FormHide);
  LoadDesign(forms::Form2Design(), handlers);
  CheckBox1 = Find<vcl::TCheckBox>(QStringLiteral("CheckBox1"));
  CheckBox2 = Find<vcl::TCheckBox>(QStringLiteral("CheckBox2"));
}

TForm2::~TForm2() {
  vcl::Free(WorkBitmap);
}

void TForm2::FormShow(TObject* /*Sender*/) {
  Ready = false;
  LoadError.clear();
  if (Form1->SourceBitmap == nullptr) Form1->SourceBitmap = new vcl::TBitmap;
  vcl::TBitmap* source = Form1->SourceBitmap;
  try {
    source->LoadFromFile(Form1->OpenDialog->FileName());
  } catch (const vcl::Exception& e) {
    // The file changed or vanished since the Open command read it. The
    // bitmap is left empty (0 x 0) and the window closes at once, so that
    // the Open command can report the error; nothing is set up to draw.
    LoadError = e.Message;
    vcl::Free(WorkBitmap);
    Close();
    return;
  }
  PicWidth = source->Width();
  PicHeight = source->Height();

  SetClientWidth(PicWidth >= kMinPicArea ? PicWidth + 4 : kMinPicArea + 4);
  SetClientHeight(PicHeight + 24);
  // C++ division truncates toward zero; the result is deliberately not
  // clamped, so a window larger than the screen starts off-screen.
  SetTop((vcl::Screen->Height() - Height() - 30) / 2);
  SetLeft((vcl::Screen->Width() - Width() - 30) / 2);

  vcl::Free(WorkBitmap);
  WorkBitmap = new vcl::TBitmap;
  WorkBitmap->SetWidth(source->Width());
  WorkBitmap->SetHeight(source->Height());
  const vcl::TRect all = vcl::Rect(0, 0, PicWidth, PicHeight);
  WorkBitmap->Canvas()->CopyRect(all, source->Canvas(), all);

  // The initial selection is exactly the calculator screen, so a 96 x 64
  // picture taken as it comes maps pixel for pixel.
  SelLeft = 0;
  SelTop = 0;
  SelRight = calcfile::kScreenWidth;
  SelBottom = calcfile::kScreenHeight;
  Resizing = false;
  Moving = false;
  CheckBox1->SetChecked(false);
  CheckBox2->SetChecked(false);
  Ready = true;
  WorkBitmap->Canvas()->Pen.Style = vcl::psDot;
  WorkBitmap->Canvas()->Brush.Style = vcl::bsClear;
}

void TForm2::FormResize(TObject* /*Sender*/) {
  if (!Ready) return;
  SetClientWidth(PicWidth >= kMinPicArea ? PicWidth + 4 : kMinPicArea + 4);
  SetClientHeight(PicHeight + 24);
}

void TForm2::FormPaint(TObject* /*Sender*/) {
  if (!Ready || WorkBitmap == nullptr) return;
  RedrawSelection();
}

void TForm2::RedrawSelection() {
  DrawSelectionFrame(WorkBitmap->Canvas(), Form1->SourceBitmap, SelLeft, SelTop, SelRight,
                     SelBottom);
  Canvas()->Draw(kPicLeft, kPicTop, WorkBitmap);
}

void TForm2::FormMouseDown(TObject* /*Sender*/, vcl::TMouseButton /*Button*/,
                           vcl::TShiftState /*Shift*/, int X, int Y) {
  if (WorkBitmap == nullptr) return;  // not shown, or hidden after use
  const int x = X - kPicLeft, y = Y - kPicTop;
  // The top-left corner is tested first and wins when both are in reach.
  if (NearPoint(x, y, SelLeft, SelTop)) {
    DragCorner = 1;
    Resizing = true;
    SetCursor(vcl::crArrow);
    PendingX = SelLeft;
    PendingY = SelTop;
  } else if (NearPoint(x, y, SelRight, SelBottom)) {
    DragCorner = 2;
    Resizing = true;
    SetCursor(vcl::crArrow);
    PendingX = SelRight;
    PendingY = SelBottom;
  } else if (!Resizing && SelLeft <= x && x <= SelRight && SelTop <= y && y <= SelBottom) {
    // Inclusive bounds: a press on the right or bottom border line moves too.
    Moving = true;
    SetCursor(vcl::crSizeAll);
    GrabX = X;
    GrabY = Y;
    MoveLeft = SelLeft;
    MoveTop = SelTop;
    MoveRight = SelRight;
    MoveBottom = SelBottom;
  }
}

void TForm2::FormMouseMove(TObject* /*Sender*/, vcl::TShiftState /*Shift*/, int X, int Y) {
  if (WorkBitmap == nullptr) return;
  const int x = X - kPicLeft, y = Y - kPicTop;
  ShowCursorAt(x, y);
  if (Moving) {
    TrackMove(X - GrabX, Y - GrabY);
    DrawMove();
  } else if (Resizing) {
    const calcfile::Point corner = calcfile::DraggedCorner(Selection(), DraggedCornerOf(DragCorner),
                                                           {x, y}, CheckBox1->Checked());
    PendingX = corner.x;
    PendingY = corner.y;
    DrawResize();
  }
}

void TForm2::ShowCursorAt(int x, int y) {
  // Always against the committed selection. The inside test reads the
  // cursor as it stands, so leaving a corner zone straight into the
  // selection shows the default cursor for one movement.
  const bool nearCorner = NearPoint(x, y, SelLeft, SelTop) || NearPoint(x, y, SelRight, SelBottom);
  if (nearCorner) SetCursor(vcl::crSizeNWSE);
  bool inside = false;
  if (Cursor() != vcl::crSizeNWSE && SelLeft <= x && x < SelRight && SelTop <= y && y < SelBottom) {
    SetCursor(vcl::crSizeAll);
    inside = true;
  }
  if (!nearCorner && !inside) SetCursor(vcl::crDefault);
}

void TForm2::TrackMove(int dx, int dy) {
  MoveLeft = SelLeft + dx;
  MoveRight = SelRight + dx;
  MoveTop = SelTop + dy;
  MoveBottom = SelBottom + dy;
}

void TForm2::DrawMove() {
  // Both handles are the same solid black, so their order does not matter.
  DrawSelectionFrame(WorkBitmap->Canvas(), Form1->SourceBitmap, MoveLeft, MoveTop, MoveRight,
                     MoveBottom);
  Canvas()->Draw(kPicLeft, kPicTop, WorkBitmap);
}

void TForm2::DrawResize() {
  vcl::TCanvas* work = WorkBitmap->Canvas();
  BeginFrame(work, Form1->SourceBitmap);
  // The outline, then the fixed corner's handle, then the dragged one's.
  if (DragCorner == 1) {
    work->Rectangle(PendingX, PendingY, SelRight, SelBottom);
    SolidBlack(work);
    work->Rectangle(SelRight, SelBottom, SelRight - kHandle, SelBottom - kHandle);
    work->Rectangle(PendingX, PendingY, PendingX + kHandle, PendingY + kHandle);
  } else {
    work->Rectangle(SelLeft, SelTop, PendingX, PendingY);
    SolidBlack(work);
    work->Rectangle(SelLeft, SelTop, SelLeft + kHandle, SelTop + kHandle);
    work->Rectangle(PendingX, PendingY, PendingX - kHandle, PendingY - kHandle);
  }
  Canvas()->Draw(kPicLeft, kPicTop, WorkBitmap);
}

calcfile::Region TForm2::Selection() const {
  return {SelLeft, SelTop, SelRight - SelLeft, SelBottom - SelTop};
}

void TForm2::Commit(const calcfile::Region& region) {
  SelLeft = region.x;
  SelTop = region.y;
  SelRight = region.x + region.width;
  SelBottom = region.y + region.height;
}

void TForm2::FormMouseUp(TObject* /*Sender*/, vcl::TMouseButton /*Button*/,
                         vcl::TShiftState /*Shift*/, int /*X*/, int /*Y*/) {
  if (WorkBitmap == nullptr) return;
  const calcfile::Size picture{WorkBitmap->Width(), WorkBitmap->Height()};
  if (Moving) {
    // A move is taken whole or not at all.
    const calcfile::Point by{MoveLeft - SelLeft, MoveTop - SelTop};
    if (const auto moved = calcfile::MovedByDrag(Selection(), by, picture)) Commit(*moved);
    Moving = false;
    RedrawSelection();
    SetCursor(vcl::crDefault);
    // A corner drag begun during the move ends unapplied.
    Resizing = false;
  }
  if (Resizing) {
    if (DragCorner == 1 || DragCorner == 2) {
      const auto resized = calcfile::RegionAfterCornerDrag(Selection(), DraggedCornerOf(DragCorner),
                                                           {PendingX, PendingY}, picture);
      if (resized) Commit(*resized);
    }
    RedrawSelection();
    SetCursor(vcl::crDefault);
    Resizing = false;
  }
}

void TForm2::CheckBox1KeyDown(TObject* /*Sender*/, vcl::WORD& /*Key*/, vcl::TShiftState /*Shift*/) {
  // Any key that reaches a box closes the window; Tab and the arrows never
  // get here, they move the focus between the boxes.
  if (Ready) Close();
}

void TForm2::CheckBox1Enter(TObject* /*Sender*/) {
  SetFocus();
}

calcfile::Region TForm2::ChosenRegion() const {
  if (CheckBox2->Checked()) return calcfile::EntireImage({PicWidth, PicHeight});
  return Selection();
}

void TForm2::FormHide(TObject* /*Sender*/) {
  if (!Ready || WorkBitmap == nullptr) return;
  vcl::TBitmap* source = Form1->SourceBitmap;
  const vcl::TRect all = vcl::Rect(0, 0, source->Width(), source->Height());
  // A clean copy: the outline and handles are erased.
  WorkBitmap->Canvas()->CopyRect(all, source->Canvas(), all);
  const calcfile::Region chosen = ChosenRegion();
  source->SetWidth(chosen.width);
  source->SetHeight(chosen.height);
  // The source is the clean copy, since SourceBitmap has just been cut down.
  source->Canvas()->CopyRect(
      vcl::Rect(0, 0, chosen.width, chosen.height), WorkBitmap->Canvas(),
      vcl::Rect(chosen.x, chosen.y, chosen.x + chosen.width, chosen.y + chosen.height));
  Canvas()->Draw(0, 0, source);
  vcl::Free(WorkBitmap);
}

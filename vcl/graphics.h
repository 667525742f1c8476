// Fonts, pens, brushes, canvases and bitmaps.
//
// A TCanvas draws straight into a QImage: a bitmap's pixels, or a form's
// persistent backing image of its client area (which the window paints from,
// so drawing outside OnPaint shows and the pixels can be read back).
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <functional>

#include "vcl/types.h"

namespace vcl {

// A designed font. Height is negative for a character height in pixels (the
// designs use -11, -13, -16, -19, -32, -64); it is applied as a pixel size.
// "MS Sans Serif" maps to an installed sans family, "Times New Roman" to a
// serif one.
struct TFont {
  QString Name = QStringLiteral("MS Sans Serif");
  int Height = -11;
  bool Bold = false;
  TColor Color = clWindowText;
};
QFont ToQFont(const TFont& font);

struct TPen {
  TPenStyle Style = psSolid;  // psDot: a 1-pixel dotted line (pixels with x + y even)
  TColor Color = clBlack;
};

struct TBrush {
  TBrushStyle Style = bsSolid;  // bsClear: Rectangle leaves the inside alone
  TColor Color = clWhite;
};

class TBitmap;

class TCanvas {
 public:
  // target: the image drawn on (must outlive the canvas). changed: called with
  // the touched area after every drawing operation (a form repaints it).
  explicit TCanvas(QImage* target, std::function<void(const QRect&)> changed = {});
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen Pen;
  TBrush Brush;

  // Copies src of source into dest. Same sizes: a straight pixel copy; other
  // sizes: nearest-neighbour stretch. Parts outside either image are cut off.
  void CopyRect(const TRect& dest, const TCanvas* source, const TRect& src);
  // Corners in either order; drawn from the smaller to the larger coordinate,
  // the right and bottom edges left out. Filled with the brush unless
  // bsClear, then outlined with the pen unless psClear. Cut off at the edges.
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  // Fills r (right and bottom outside) with the brush colour.
  void FillRect(const TRect& r);
  // Copies the whole bitmap with its top-left pixel at (x, y).
  void Draw(int x, int y, const TBitmap* bitmap);
  // Stretches the whole bitmap into dest by nearest neighbour, sampling pixel
  // centres: dest pixel (x, y) takes source (floor((2x+1)*W/(2*w)),
  // floor((2y+1)*H/(2*h))), the same rule as calcfile::StretchToCapture.
  void StretchDraw(const TRect& dest, const TBitmap* bitmap);

  // The colour at (x, y), or CLR_INVALID outside the image.
  TColor GetPixel(int x, int y) const;
  // Ignored outside the image.
  void SetPixel(int x, int y, TColor color);

  int Width() const { return image_->width(); }
  int Height() const { return image_->height(); }
  const QImage& Image() const { return *image_; }

 private:
  void Changed(const QRect& area);
  QImage* image_;
  std::function<void(const QRect&)> changed_;
};

// A picture in memory, 32-bit RGB.
class TBitmap : public TObject {
 public:
  TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Setting a dimension keeps the top-left content; new pixels are white.
  void SetWidth(int width);
  void SetHeight(int height);
  void SetSize(int width, int height);
  bool Empty() const { return image_.isNull() || image_.width() == 0 || image_.height() == 0; }

  // Reads a BMP file (picture::LoadPicture, BMP only). On failure the bitmap
  // is left empty (0 x 0) and vcl::Exception is thrown with the reader's
  // message, e.g. "Cannot open file <path>" or "Bitmap image is not valid".
  void LoadFromFile(const QString& path);
  // Copies another bitmap's pixels (null: becomes empty).
  void Assign(const TBitmap* source);

  TCanvas* Canvas() { return &canvas_; }
  const TCanvas* Canvas() const { return &canvas_; }
  const QImage& Image() const { return image_; }
  // Replaces the pixels (converted to 32-bit RGB).
  void SetImage(const QImage& image);

 private:
  QImage image_;
  // The size as set: one dimension may be 0 while the other is not (a bitmap
  // sized by Width first, then Height), which a QImage cannot hold.
  int width_ = 0, height_ = 0;
  TCanvas canvas_;
};

// The picture of a TImage. SetBitmap copies the given bitmap (null clears).
class TPicture {
 public:
  TBitmap* Bitmap() { return &bitmap_; }
  const TBitmap* Bitmap() const { return &bitmap_; }
  void SetBitmap(const TBitmap* bitmap);
  // Called after the picture changed (the image repaints).
  std::function<void()> OnChange;

 private:
  TBitmap bitmap_;
};

}  // namespace vcl

#include "vcl/graphics.h"

#include <QColor>
#include <algorithm>
#include <cstring>

#include "picture/picture.h"
#include "vcl/exception.h"

namespace vcl {

namespace {

QRgb ToRgb(TColor color) {
  return ToQColor(color).rgb();
}

// Sets (x, y) when it lies inside the image.
void Plot(QImage& image, int x, int y, QRgb rgb) {
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
  reinterpret_cast<QRgb*>(image.scanLine(y))[x] = rgb;
}

}  // namespace

QFont ToQFont(const TFont& font) {
  QFont f;
  if (font.Name == QStringLiteral("MS Sans Serif")) {
    f.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                   QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
  } else if (font.Name == QStringLiteral("Times New Roman")) {
    f.setFamilies({QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"),
                   QStringLiteral("Nimbus Roman"), QStringLiteral("DejaVu Serif")});
    f.setStyleHint(QFont::Serif);
  } else {
    f.setFamily(font.Name);
  }
  f.setPixelSize(std::max(1, std::abs(font.Height)));
  f.setBold(font.Bold);
  return f;
}

// ---- TCanvas -------------------------------------------------------------------

TCanvas::TCanvas(QImage* target, std::function<void(const QRect&)> changed)
    : image_(target), changed_(std::move(changed)) {}

void TCanvas::Changed(const QRect& area) {
  if (!changed_) return;
  const QRect clipped = area.intersected(image_->rect());
  if (!clipped.isEmpty()) changed_(clipped);
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas* source, const TRect& src) {
  if (source == nullptr || image_->isNull()) return;
  const int dw = dest.Width(), dh = dest.Height();
  const int sw = src.Width(), sh = src.Height();
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  // Copying within one image: read from a snapshot.
  const QImage from = source->image_ == image_ ? image_->copy() : *source->image_;
  if (from.isNull()) return;
  const bool sameSize = dw == sw && dh == sh;
  const int x0 = std::max(dest.Left, 0), x1 = std::min(dest.Right, image_->width());
  const int y0 = std::max(dest.Top, 0), y1 = std::min(dest.Bottom, image_->height());
  for (int y = y0; y < y1; ++y) {
    const int v = y - dest.Top;
    const int sy = src.Top + (sameSize ? v : static_cast<int>((2LL * v + 1) * sh / (2LL * dh)));
    if (sy < 0 || sy >= from.height()) continue;
    const QRgb* in = reinterpret_cast<const QRgb*>(from.constScanLine(sy));
    QRgb* out = reinterpret_cast<QRgb*>(image_->scanLine(y));
    for (int x = x0; x < x1; ++x) {
      const int u = x - dest.Left;
      const int sx = src.Left + (sameSize ? u : static_cast<int>((2LL * u + 1) * sw / (2LL * dw)));
      if (sx < 0 || sx >= from.width()) continue;
      out[x] = in[sx];
    }
  }
  Changed(QRect(dest.Left, dest.Top, dw, dh));
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  const int l = std::min(x1, x2), r = std::max(x1, x2);
  const int t = std::min(y1, y2), b = std::max(y1, y2);
  if (r <= l || b <= t || image_->isNull()) return;
  if (Brush.Style == bsSolid) {
    const QRgb fill = ToRgb(Brush.Color);
    for (int y = std::max(t, 0); y < std::min(b, image_->height()); ++y)
      for (int x = std::max(l, 0); x < std::min(r, image_->width()); ++x)
        reinterpret_cast<QRgb*>(image_->scanLine(y))[x] = fill;
  }
  if (Pen.Style != psClear) {
    const QRgb ink = ToRgb(Pen.Color);
    const bool dotted = Pen.Style == psDot;
    auto dot = [&](int x, int y) {
      if (!dotted || ((x + y) & 1) == 0) Plot(*image_, x, y, ink);
    };
    for (int x = l; x < r; ++x) {
      dot(x, t);
      dot(x, b - 1);
    }
    for (int y = t; y < b; ++y) {
      dot(l, y);
      dot(r - 1, y);
    }
  }
  Changed(QRect(l, t, r - l, b - t));
}

void TCanvas::FillRect(const TRect& r) {
  if (image_->isNull()) return;
  const QRgb fill = ToRgb(Brush.Color);
  for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, image_->height()); ++y)
    for (int x = std::max(r.Left, 0); x < std::min(r.Right, image_->width()); ++x)
      reinterpret_cast<QRgb*>(image_->scanLine(y))[x] = fill;
  Changed(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void TCanvas::Draw(int x, int y, const TBitmap* bitmap) {
  if (bitmap == nullptr || bitmap->Empty()) return;
  const int w = bitmap->Width(), h = bitmap->Height();
  CopyRect(Rect(x, y, x + w, y + h), bitmap->Canvas(), Rect(0, 0, w, h));
}

void TCanvas::StretchDraw(const TRect& dest, const TBitmap* bitmap) {
  if (bitmap == nullptr || bitmap->Empty()) return;
  CopyRect(dest, bitmap->Canvas(), Rect(0, 0, bitmap->Width(), bitmap->Height()));
}

TColor TCanvas::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return CLR_INVALID;
  const QRgb p = reinterpret_cast<const QRgb*>(image_->constScanLine(y))[x];
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return;
  reinterpret_cast<QRgb*>(image_->scanLine(y))[x] = ToRgb(color);
  Changed(QRect(x, y, 1, 1));
}

// ---- TBitmap -------------------------------------------------------------------

TBitmap::TBitmap() : canvas_(&image_) {}

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == Width() && height == Height()) return;
  QImage resized(width, height, QImage::Format_RGB32);
  resized.fill(Qt::white);
  const int w = std::min(width, image_.width()), h = std::min(height, image_.height());
  for (int y = 0; y < h; ++y)
    std::memcpy(resized.scanLine(y), image_.constScanLine(y), static_cast<std::size_t>(w) * 4);
  image_ = resized;
  width_ = width;
  height_ = height;
}

void TBitmap::SetWidth(int width) {
  SetSize(width, Height());
}
void TBitmap::SetHeight(int height) {
  SetSize(Width(), height);
}

void TBitmap::LoadFromFile(const QString& path) {
  const calcfile::Result<QImage> decoded = picture::LoadPicture(path, picture::Format::BmpOnly);
  if (!decoded) {
    image_ = QImage();
    width_ = height_ = 0;
    throw Exception(QString::fromStdString(decoded.reason()));
  }
  SetImage(*decoded);
}

void TBitmap::Assign(const TBitmap* source) {
  if (source == this) return;
  image_ = source != nullptr ? source->image_ : QImage();
  width_ = source != nullptr ? source->width_ : 0;
  height_ = source != nullptr ? source->height_ : 0;
}

void TBitmap::SetImage(const QImage& image) {
  image_ = image.convertToFormat(QImage::Format_RGB32);
  width_ = image_.width();
  height_ = image_.height();
}

// ---- TPicture ------------------------------------------------------------------

void TPicture::SetBitmap(const TBitmap* bitmap) {
  bitmap_.Assign(bitmap);
  if (OnChange) OnChange();
}

}  // namespace vcl

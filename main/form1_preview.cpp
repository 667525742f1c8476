// The image side of the main window: the chosen region stretched to 192x128
// and read back, its reduction to 96x64 grey levels with the four threshold
// bars (or, dithered, its exact light with the tone the bars shape), the grey
// preview, and the 200 ms timer that follows the bars.
#include <QImage>

#include "main/form1.h"

using vcl::TObject;

namespace {

// Top-left client pixel of the preview; each level cell is a 2x2 square.
constexpr int kPreviewLeft = 205;
constexpr int kPreviewTop = 5;
// The one-shot wait after the last threshold change.
constexpr int kRegradeDelayMs = 200;

}  // namespace

void TForm1::GrabImage() {
  SetCursor(vcl::crHourGlass);
  // The image takes its own copy and shows it stretched by nearest
  // neighbour, the same sampling as the read-back below, so the values
  // stored are the pixels on screen.
  Image->Picture()->SetBitmap(SourceBitmap);
  Image->Repaint();
  const QImage rgb = SourceBitmap->Image().convertToFormat(QImage::Format_RGB888);
  calcfile::StretchToCapture(rgb.constBits(), rgb.width(), rgb.height(),
                             static_cast<std::size_t>(rgb.bytesPerLine()), RgbPixels);
  // The dithered grading works from the region's exact light, taken now, so
  // that the bars and a later save need no more than this.
  calcfile::AverageLight(rgb.constBits(), rgb.width(), rgb.height(),
                         static_cast<std::size_t>(rgb.bytesPerLine()), SourceLight);
  Captured = true;
  SetCursor(vcl::crDefault);
}

void TForm1::ComputeLevels() {
  if (!Captured) return;
  const int thresholds[4] = {TBar1->Position(), TBar2->Position(), TBar3->Position(),
                             TBar4->Position()};
  if (Dithered)
    calcfile::GradeDithered(SourceLight, thresholds, Levels);
  else
    calcfile::ComputeLevels(RgbPixels, thresholds, Levels);
}

void TForm1::DrawPreview() {
  if (!Captured) return;
  // Built off-screen and put on the window's canvas in one piece.
  QImage preview(2 * calcfile::kScreenWidth, 2 * calcfile::kScreenHeight, QImage::Format_RGB32);
  for (int y = 0; y < calcfile::kScreenHeight; ++y) {
    QRgb* top = reinterpret_cast<QRgb*>(preview.scanLine(2 * y));
    QRgb* bottom = reinterpret_cast<QRgb*>(preview.scanLine(2 * y + 1));
    for (int x = 0; x < calcfile::kScreenWidth; ++x) {
      const int g = GreyPalette[Levels[y][x]];
      const QRgb grey = qRgb(g, g, g);
      top[2 * x] = top[2 * x + 1] = bottom[2 * x] = bottom[2 * x + 1] = grey;
    }
  }
  vcl::TBitmap cells;
  cells.SetImage(preview);
  Canvas()->Draw(kPreviewLeft, kPreviewTop, &cells);
}

void TForm1::FormPaint(TObject* /*Sender*/) {
  DrawPreview();
}

void TForm1::TBar1Change(TObject* /*Sender*/) {
  // Each change cancels a pending tick and starts a fresh wait.
  Timer->SetEnabled(false);
  Timer->SetEnabled(true);
  Timer->SetInterval(kRegradeDelayMs);
}

void TForm1::TimerTimer(TObject* /*Sender*/) {
  ComputeLevels();
  DrawPreview();
  Timer->SetEnabled(false);
}

void TForm1::DefClick(TObject* /*Sender*/) {
  TBar4->SetPosition(calcfile::kDefaultThresholds[3]);
  TBar3->SetPosition(calcfile::kDefaultThresholds[2]);
  TBar2->SetPosition(calcfile::kDefaultThresholds[1]);
  TBar1->SetPosition(calcfile::kDefaultThresholds[0]);
  ComputeLevels();
  DrawPreview();
}

void TForm1::DitherBoxClick(TObject* /*Sender*/) {
  Dithered = DitherBox->Checked();
  // Remembered for the next start; a configuration folder that cannot be
  // written only loses that.
  vcl::TRegistry().WriteBool(QString::fromLatin1(kUserKey), QString::fromLatin1(kDitheredValue),
                             Dithered);
  ComputeLevels();
  DrawPreview();
}

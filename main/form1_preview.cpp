// The image side of the main window: the chosen region shown stretched and
// sampled for both gradings, its grading to 96x64 grey levels with the four
// threshold bars, the grey preview, and the 200 ms timer that follows the bars.
#include <QImage>

#include "forms/designs.h"
#include "main/form1.h"

using vcl::TObject;

namespace {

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
  calcfile::PixelsSource region(
      {rgb.constBits(), rgb.width(), rgb.height(), static_cast<std::size_t>(rgb.bytesPerLine())},
      {0, 0, rgb.width(), rgb.height()});
  // Sampled for both gradings now, so that the bars, Dithered and a later
  // save need no more than this. Only an empty picture has nothing to sample.
  Captured = bool(calcfile::SampleRegionForEveryGrading(region, Sample));
  SetCursor(vcl::crDefault);
}

void TForm1::ComputeLevels() {
  if (!Captured) return;
  const Thresholds bars = CurrentThresholds();
  // The bars keep within the limits and the sample serves both gradings, so
  // nothing is refused; were it ever, the preview keeps the levels it shows.
  static_cast<void>(calcfile::GradeLevels(Sample, bars.values, CurrentGrading(), Levels));
}

TForm1::Thresholds TForm1::CurrentThresholds() const {
  return {{TBar1->Position(), TBar2->Position(), TBar3->Position(), TBar4->Position()}};
}

calcfile::Grading TForm1::CurrentGrading() const {
  return Dithered ? calcfile::Grading::Dithered : calcfile::Grading::Bands;
}

void TForm1::DrawPreview() {
  if (!Captured) return;
  // Built off-screen and put on the window's canvas in one piece.
  const std::vector<std::uint8_t> greys = calcfile::PaintLevels(Levels, 2, GreyPalette);
  const QImage preview =
      QImage(greys.data(), 2 * calcfile::kScreenWidth, 2 * calcfile::kScreenHeight,
             2 * calcfile::kScreenWidth, QImage::Format_Grayscale8)
          .convertToFormat(QImage::Format_RGB32);
  vcl::TBitmap cells;
  cells.SetImage(preview);
  Canvas()->Draw(forms::kPreviewLeft, forms::kPreviewTop, &cells);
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

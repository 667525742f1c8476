// File > Save: the picture as four random grey planes, the name and the
// ending are patched into a template, which is then written as a program
// file: a .83p file for the TI-83 from "config.dat", or a .8xp file for the
// TI-83 Plus family from "config8x.dat".
#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "calcfile/pipeline.h"
#include "main/form1.h"

using namespace vcl;

namespace {

// The save dialog's second filter is the TI-83 Plus family's.
constexpr int kPlusFilterIndex = 2;

// A typed .83p or .8xp names the calculator; any other name takes the
// chosen filter's.
const calcfile::Calculator& SaveTarget(const QString& fileName, int filterIndex) {
  const calcfile::Calculator* named =
      calcfile::CalculatorByExtension(QFileInfo(fileName).suffix().toStdString());
  if (named != nullptr) return *named;
  return filterIndex == kPlusFilterIndex ? calcfile::kTi83Plus : calcfile::kTi83;
}

}  // namespace

void TForm1::Save1Click(TObject* /*Sender*/) {
  if (!ImageLoaded) {
    MessageBox(Handle(), QStringLiteral("No image loaded"), QStringLiteral("Error"), MB_OK);
    return;
  }
  // A name the calculator would not accept makes a program that cannot be
  // run, so it is refused before anything is asked or written.
  if (!calcfile::IsValidProgramName(Edit1->Text().toStdString())) {
    MessageBox(Handle(), QStringLiteral("Invalid name"), QString(), MB_OK);
    return;
  }
  if (!SaveDialog->Execute()) return;
  WriteProgramFile();
}

void TForm1::WriteProgramFile() {
  const calcfile::ProgramTemplate* tpl =
      MakeProgramFor(SaveTarget(SaveDialog->FileName(), SaveDialog->FilterIndex()));
  if (tpl == nullptr) return;
  // Written beside the target and renamed over it, so a failed save never
  // leaves an existing file truncated.
  const std::string path = QFile::encodeName(SaveDialog->FileName()).toStdString();
  if (!calcfile::WriteFileAtomically(path, tpl->bytes, tpl->size()))
    MessageBox(Handle(), QStringLiteral("Error writing file"), QString(), MB_OK);
}

const calcfile::ProgramTemplate* TForm1::MakeProgramFor(const calcfile::Calculator& target) {
  calcfile::ProgramTemplate* tpl = &ProgramTemplate;
  if (&target == &calcfile::kTi83Plus) {
    // Read once, at the first save for the TI-83 Plus family; without it that
    // save writes nothing.
    if (!Template8xLoaded) {
      Template8xLoaded = LoadDataTemplate(target, ProgramTemplate8x);
      if (!Template8xLoaded) {
        MessageBox(Handle(), QStringLiteral("Error in data"), QString(), MB_OK);
        return nullptr;
      }
    }
    tpl = &ProgramTemplate8x;
  }

  // The clock in whole seconds: two saves within one second give the same planes.
  const auto seed = static_cast<std::uint32_t>(SeedClock());

  std::memset(ProgramName, 0, sizeof ProgramName);
  const QByteArray name = Edit1->Text().toLatin1().left(calcfile::kMaxNameLength);
  std::memcpy(ProgramName, name.constData(), static_cast<std::size_t>(name.size()));

  calcfile::ProgramSettings settings;
  settings.name = ProgramName;
  settings.endByTime = EndByTime;
  settings.seconds = Seconds;
  settings.keyEnter = KeyEnter;
  // The bands grade the capture, the region as shown, already 192x128, with
  // the bars as they stand; quorvane-convert takes the same road from its
  // pictures.
  const calcfile::RgbPixels shown{&RgbPixels[0][0][0], calcfile::kCaptureWidth,
                                  calcfile::kCaptureHeight, 3 * calcfile::kCaptureWidth};
  const int thresholds[4] = {TBar1->Position(), TBar2->Position(), TBar3->Position(),
                             TBar4->Position()};
  calcfile::LevelGrid levels;
  settings.grading = Dithered ? calcfile::Grading::Dithered : calcfile::Grading::Bands;
  // The bars and the Time bar keep within the limits the core checks. The
  // dithered grading takes the region's light, averaged at the capture.
  const bool made = Dithered ? calcfile::MakeProgramFromLight(SourceLight, thresholds, settings,
                                                              seed, *tpl, levels, Planes)
                             : calcfile::MakeProgram(
                                   shown, {0, 0, calcfile::kCaptureWidth, calcfile::kCaptureHeight},
                                   thresholds, settings, seed, *tpl, levels, Planes);
  if (!made) {
    MessageBox(Handle(), QStringLiteral("Error writing file"), QString(), MB_OK);
    return nullptr;
  }
  return tpl;
}

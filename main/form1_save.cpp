// File > Save: the picture as four random grey planes, the name and the
// ending are patched into the template of the chosen calculator ("config.dat"
// for a .83p file, "config8x.dat" for a .8xp file), which is then written as
// the program file.
#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "calcfile/pipeline.h"
#include "fileio/file_io.h"
#include "main/form1.h"
#include "vcl/translate.h"

using namespace vcl;

namespace {

// A typed extension of a calculator (.83p, .8xp) names it; any other name
// takes the chosen filter's. The dialog's filters are the calculators in
// their order, the first numbered 1.
const calcfile::Calculator& SaveTarget(const QString& fileName, int filterIndex) {
  const calcfile::Calculator* named =
      calcfile::CalculatorByExtension(QFileInfo(fileName).suffix().toStdString());
  if (named != nullptr) return *named;
  const bool listed = filterIndex >= 1 && filterIndex <= int(calcfile::kCalculatorCount);
  return listed ? *calcfile::kCalculators[filterIndex - 1] : calcfile::kDefaultCalculator;
}

}  // namespace

void TForm1::Save1Click(TObject* /*Sender*/) {
  if (!ImageLoaded) {
    MessageBox(Handle(), Tr(calcfile::kNoImageLoadedMessage), Tr("Error"), MB_OK);
    return;
  }
  // A name the calculator would not accept makes a program that cannot be
  // run, so it is refused before anything is asked or written.
  if (!calcfile::IsValidProgramName(Edit1->Text().toStdString())) {
    MessageBox(Handle(), Tr(calcfile::kInvalidNameMessage), QString(), MB_OK);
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
  if (const calcfile::Status written = fileio::WriteFileAtomically(path, tpl->bytes, tpl->size());
      !written)
    Refuse(Tr("Error writing file"), calcfile::Fail(path + ": " + written.reason()));
}

const calcfile::ProgramTemplate* TForm1::MakeProgramFor(const calcfile::Calculator& target) {
  // Read at the first use for its calculator; without it nothing is made.
  calcfile::ProgramTemplate* tpl = TemplateFor(target);
  if (tpl == nullptr) return nullptr;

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
  settings.grading = CurrentGrading();
  // The levels the preview shows, graded from the same sample with the bars
  // as they stand. The bars and the Time bar keep within the limits the core
  // checks; were they ever beyond, the core's reason is the message.
  calcfile::LevelGrid levels;
  const calcfile::Status made = calcfile::MakeProgram(Sample, CurrentThresholds().values, settings,
                                                      seed, *tpl, levels, Planes);
  if (!made) {
    Refuse(TrFilled(made.reason()), made.error());
    return nullptr;
  }
  return tpl;
}

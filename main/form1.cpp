// The main window: construction from its design, start-up (FormCreate), the
// size lock, and the end of the tool.
#include "main/form1.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fileio/data_files.h"
#include "fileio/file_io.h"
#include "forms/designs.h"
#include "vcl/translate.h"

using namespace vcl;

TForm1* Form1 = nullptr;

namespace {

const QString kFirstRunKey = QString::fromLatin1(kUserKey);
const char kNotice[] =
    "You use this program on your own risk. \nNo loss of data or property is compensated.";

// Finds the calculator's template ("config.dat", "config8x.dat") by the data
// lookup and loads it; the reason of a failure names the file.
calcfile::Status LoadDataTemplate(const calcfile::Calculator& calculator,
                                  calcfile::ProgramTemplate& tpl) {
  const std::string name(calculator.templateName);
  const QString path = FindDataFile(QString::fromStdString(name));
  if (path.isEmpty()) return calcfile::Fail(name + ": not found in any data folder");
  const std::string file = QFile::encodeName(path).toStdString();
  if (const calcfile::Status loaded = fileio::LoadTemplate(file, calculator, tpl); !loaded)
    return calcfile::Fail(file + ": " + loaded.reason());
  return {};
}

}  // namespace

TForm1::TForm1(TComponent* owner) : TForm(owner) {
  HandlerTable h;
  h.Add("FormCreate", this, &TForm1::FormCreate);
  h.Add("FormResize", this, &TForm1::FormResize);
  h.Add("FormDestroy", this, &TForm1::FormDestroy);
  h.Add("FormPaint", this, &TForm1::FormPaint);
  h.Add("Exit1Click", this, &TForm1::Exit1Click);
  h.Add("Open1Click", this, &TForm1::Open1Click);
  h.Add("Save1Click", this, &TForm1::Save1Click);
  h.Add("Send1Click", this, &TForm1::Send1Click);
  h.Add("Instuctions1Click", this, &TForm1::Instuctions1Click);
  h.Add("About1Click", this, &TForm1::About1Click);
  h.Add("TBar1Change", this, &TForm1::TBar1Change);
  h.Add("TimerTimer", this, &TForm1::TimerTimer);
  h.Add("DefClick", this, &TForm1::DefClick);
  h.Add("DitherBoxClick", this, &TForm1::DitherBoxClick);
  h.Add("Edit1Exit", this, &TForm1::Edit1Exit);
  h.Add("TimeChange", this, &TForm1::TimeChange);
  h.Add("RB1Click", this, &TForm1::RB1Click);
  h.Add("RBP1Click", this, &TForm1::RBP1Click);
  LoadDesign(forms::Form1Design(), h);
  BindComponents();
  FollowPictureForSend();
}

TForm1::~TForm1() {
  Free(SourceBitmap);
}

void TForm1::BindComponents() {
  Label1 = Find<TLabel>("Label1");
  Label2 = Find<TLabel>("Label2");
  Label3 = Find<TLabel>("Label3");
  Label4 = Find<TLabel>("Label4");
  Image = Find<TImage>("Image");
  Label5 = Find<TLabel>("Label5");
  Label6 = Find<TLabel>("Label6");
  Shape1 = Find<TShape>("Shape1");
  Shape2 = Find<TShape>("Shape2");
  Label8 = Find<TLabel>("Label8");
  Label9 = Find<TLabel>("Label9");
  Label7 = Find<TLabel>("Label7");
  Label10 = Find<TLabel>("Label10");
  Label11 = Find<TLabel>("Label11");
  Label12 = Find<TLabel>("Label12");
  Bevel1 = Find<TBevel>("Bevel1");
  Bevel2 = Find<TBevel>("Bevel2");
  Label13 = Find<TLabel>("Label13");
  Bevel3 = Find<TBevel>("Bevel3");
  TBar1 = Find<TTrackBar>("TBar1");
  TBar2 = Find<TTrackBar>("TBar2");
  TBar3 = Find<TTrackBar>("TBar3");
  TBar4 = Find<TTrackBar>("TBar4");
  Edit1 = Find<TEdit>("Edit1");
  Time = Find<TTrackBar>("Time");
  RB1 = Find<TRadioButton>("RB1");
  RB2 = Find<TRadioButton>("RB2");
  Panel1 = Find<TPanel>("Panel1");
  RBP1 = Find<TRadioButton>("RBP1");
  RBP2 = Find<TRadioButton>("RBP2");
  Def = Find<TButton>("Def");
  DitherBox = Find<TCheckBox>("DitherBox");
  MainMenu1 = Find<TMainMenu>("MainMenu1");
  File1 = Find<TMenuItem>("File1");
  Open1 = Find<TMenuItem>("Open1");
  Save1 = Find<TMenuItem>("Save1");
  Send1 = Find<TMenuItem>("Send1");
  N1 = Find<TMenuItem>("N1");
  Exit1 = Find<TMenuItem>("Exit1");
  Help1 = Find<TMenuItem>("Help1");
  Instuctions1 = Find<TMenuItem>("Instuctions1");
  About1 = Find<TMenuItem>("About1");
  OpenDialog = Find<TOpenPictureDialog>("OpenDialog");
  SaveDialog = Find<TSaveDialog>("SaveDialog");
  Timer = Find<TTimer>("Timer");
}

void TForm1::FormCreate(TObject*) {
  // The first-run notice, once per user.
  {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.KeyExists(kFirstRunKey)) {
      MessageBox(Handle(), Tr(kNotice), Tr("Warning"), MB_OK);
      // When the key cannot be made (a read-only configuration folder) the
      // start goes on; the notice then comes again at the next start.
      registry.CreateKey(kFirstRunKey);
    }
  }

  PictureOk = true;
  FixedWidth = Width();
  FixedHeight = Height();
  // 15 pixels above and left of the screen's centre; may be negative.
  SetTop((Screen->Height() - (Height() + 30)) / 2);
  SetLeft((Screen->Width() - (Width() + 30)) / 2);

  ImageLoaded = false;
  Captured = false;
  std::copy(std::begin(calcfile::kGreyPalette), std::end(calcfile::kGreyPalette), GreyPalette);
  Seconds = calcfile::kDefaultSeconds;
  EndByTime = true;
  EndByKey = false;
  KeyEnter = true;
  KeyClear = false;
  static_assert(sizeof calcfile::kDefaultName <= sizeof ProgramName);
  std::memcpy(ProgramName, calcfile::kDefaultName, sizeof calcfile::kDefaultName);
  // The grading the user chose last time; the bands for a new user.
  Dithered = TRegistry().ReadBool(QString::fromLatin1(kUserKey),
                                  QString::fromLatin1(kDitheredValue), false);
  DitherBox->SetChecked(Dithered);
  Label13->SetCaption(SecondsCaption(Seconds));

  // The default calculator's template, last. Without it there is nothing to
  // save: the tool ends without showing its window.
  if (TemplateFor(calcfile::kDefaultCalculator) == nullptr) Application->Terminate();
}

calcfile::ProgramTemplate* TForm1::TemplateFor(const calcfile::Calculator& calculator) {
  calcfile::ProgramTemplate& tpl = Templates[calcfile::CalculatorIndex(calculator)];
  if (tpl.calculator != nullptr) return &tpl;
  if (const calcfile::Status loaded = LoadDataTemplate(calculator, tpl); !loaded) {
    Refuse(Tr("Error in data"), loaded.error());
    return nullptr;
  }
  return &tpl;
}

void TForm1::Refuse(const QString& text, const calcfile::Error& error) {
  std::fprintf(stderr, "quorvane: %s\n", error.reason.c_str());
  MessageBox(Handle(), text, QString(), MB_OK);
}

void TForm1::FormResize(TObject*) {
  SetWidth(FixedWidth);
  SetHeight(FixedHeight);
}

void TForm1::FormDestroy(TObject*) {
  if (SourceBitmap != nullptr) Free(SourceBitmap);
}

void TForm1::Exit1Click(TObject*) {
  Close();
}

// The main window (unit main): its components, its handlers and operations,
// and the state record that every command of the tool keeps its data in.
//
// The handlers are split by aspect:
//   form1.cpp          construction, start-up (FormCreate), size lock, end
//   form1_settings.cpp the program settings controls (name, ending, time)
//   form1_open.cpp     File > Open
//   form1_preview.cpp  capture, grey levels, preview, threshold bars, timer,
//                      the dithered grading
//   form1_save.cpp     File > Save and the program file
//   form1_send.cpp     File > Send to Calculator
//   form1_help.cpp     Help > Help and Help > About
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

#include "calcfile/calcfile.h"
#include "calcfile/pipeline.h"
#include "link/send.h"
#include "vcl/vcl.h"

class TForm1 : public vcl::TForm {
 public:
  explicit TForm1(vcl::TComponent* owner);
  ~TForm1() override;

  // ---- Components, in creation order (the form's design, forms/form1_design.cpp)
  vcl::TLabel* Label1 = nullptr;   // "Black"
  vcl::TLabel* Label2 = nullptr;   // "Dark Grey"
  vcl::TLabel* Label3 = nullptr;   // "Grey"
  vcl::TLabel* Label4 = nullptr;   // "Light Grey"
  vcl::TImage* Image = nullptr;    // the stretched picture, 5,5 192x128
  vcl::TLabel* Label5 = nullptr;   // "+"
  vcl::TLabel* Label6 = nullptr;   // "-"
  vcl::TShape* Shape1 = nullptr;   // placeholder over Image; destroyed by the first Open
  vcl::TShape* Shape2 = nullptr;   // placeholder over the preview; likewise
  vcl::TLabel* Label8 = nullptr;   // "No BMP-image"; likewise
  vcl::TLabel* Label9 = nullptr;   // "loaded"; likewise
  vcl::TLabel* Label7 = nullptr;   // "BMP-image"
  vcl::TLabel* Label10 = nullptr;  // "Ti83 image"
  vcl::TLabel* Label11 = nullptr;  // "Name of the program on the TI83"
  vcl::TLabel* Label12 = nullptr;  // "The program terminates throught:"
  vcl::TBevel* Bevel1 = nullptr;
  vcl::TBevel* Bevel2 = nullptr;
  vcl::TLabel* Label13 = nullptr;  // "<n> seconds"
  vcl::TBevel* Bevel3 = nullptr;
  vcl::TTrackBar* TBar1 = nullptr;  // thresholds, 0..767
  vcl::TTrackBar* TBar2 = nullptr;
  vcl::TTrackBar* TBar3 = nullptr;
  vcl::TTrackBar* TBar4 = nullptr;
  vcl::TEdit* Edit1 = nullptr;          // program name
  vcl::TTrackBar* Time = nullptr;       // seconds, 0..60
  vcl::TRadioButton* RB1 = nullptr;     // "Time"
  vcl::TRadioButton* RB2 = nullptr;     // "Key"
  vcl::TPanel* Panel1 = nullptr;        // holds the key buttons
  vcl::TRadioButton* RBP1 = nullptr;    // "Enter"
  vcl::TRadioButton* RBP2 = nullptr;    // "Clear"
  vcl::TButton* Def = nullptr;          // "Default"
  vcl::TCheckBox* DitherBox = nullptr;  // "Dithered"
  vcl::TMainMenu* MainMenu1 = nullptr;
  vcl::TMenuItem* File1 = nullptr;
  vcl::TMenuItem* Open1 = nullptr;
  vcl::TMenuItem* Save1 = nullptr;
  vcl::TMenuItem* Send1 = nullptr;  // "Send to Calculator...", enabled once a picture is loaded
  vcl::TMenuItem* N1 = nullptr;
  vcl::TMenuItem* Exit1 = nullptr;
  vcl::TMenuItem* Help1 = nullptr;
  vcl::TMenuItem* Instuctions1 = nullptr;
  vcl::TMenuItem* About1 = nullptr;
  vcl::TOpenPictureDialog* OpenDialog = nullptr;
  vcl::TSaveDialog* SaveDialog = nullptr;
  vcl::TTimer* Timer = nullptr;

  // ---- Handlers (form1.cpp)
  void FormCreate(vcl::TObject* Sender);
  void FormResize(vcl::TObject* Sender);
  void FormDestroy(vcl::TObject* Sender);
  void Exit1Click(vcl::TObject* Sender);
  // ---- Handlers (form1_settings.cpp)
  void Edit1Exit(vcl::TObject* Sender);
  void TimeChange(vcl::TObject* Sender);
  void RB1Click(vcl::TObject* Sender);
  void RBP1Click(vcl::TObject* Sender);
  // ---- Handlers (form1_open.cpp)
  void Open1Click(vcl::TObject* Sender);
  // ---- Handlers (form1_preview.cpp)
  void FormPaint(vcl::TObject* Sender);
  void TBar1Change(vcl::TObject* Sender);
  void TimerTimer(vcl::TObject* Sender);
  void DefClick(vcl::TObject* Sender);
  void DitherBoxClick(vcl::TObject* Sender);
  // ---- Handlers (form1_save.cpp)
  void Save1Click(vcl::TObject* Sender);
  // ---- Handlers (form1_send.cpp)
  void Send1Click(vcl::TObject* Sender);
  // ---- Handlers (form1_help.cpp)
  void Instuctions1Click(vcl::TObject* Sender);
  void About1Click(vcl::TObject* Sender);

  // ---- Operations
  // The calculator's template, loaded now if it was not yet; null after
  // reporting on stderr why it cannot be loaded.
  calcfile::ProgramTemplate* TemplateFor(const calcfile::Calculator& calculator);  // form1.cpp
  // Shows a message box with text and, for whoever started the tool from a
  // terminal, puts the reason on stderr (form1.cpp).
  void Refuse(const QString& text, const calcfile::Error& error);
  // The Time bar's caption: "10 seconds" in the language in use.
  static QString SecondsCaption(int seconds);
  void GrabImage();      // form1_preview.cpp
  void ComputeLevels();  // form1_preview.cpp
  // The four bars' positions, TBar1..TBar4, and the grading Dithered names
  // (form1_preview.cpp): what the preview grades with and a save makes.
  struct Thresholds {
    int values[4];
  };
  Thresholds CurrentThresholds() const;
  calcfile::Grading CurrentGrading() const;
  void DrawPreview();       // form1_preview.cpp
  void WriteProgramFile();  // form1_save.cpp
  // The program for target with the current settings, patched into its
  // template (form1_save.cpp); null, after saying why, when it cannot be made.
  const calcfile::ProgramTemplate* MakeProgramFor(const calcfile::Calculator& target);
  void FollowPictureForSend();  // form1_send.cpp: Send1 enabled as ImageLoaded says
  // File > Open after its dialog: the size checks, the selection window, the
  // capture and preview (form1_open.cpp). Also the picture of the command line.
  void OpenFile(const QString& name);

  // ---- State. All zero when the window object is made; FormCreate sets the
  // defaults.
  std::int32_t FixedWidth = 0;  // outer size the window is held to (410 x 565)
  std::int32_t FixedHeight = 0;
  // What the gradings keep of the shown region, sampled for both at the Open.
  calcfile::RegionSample Sample = {};
  calcfile::RgbCapture& RgbPixels = Sample.capture;  // [y][x][R,G,B] of the displayed picture
  bool Captured = false;                             // Sample holds the shown region
  bool ImageLoaded = false;         // a picture was opened and converted; Save needs it
  calcfile::PlaneSet Planes = {};   // four 96x64 bit planes, 12 bytes a row
  calcfile::LevelGrid Levels = {};  // [y][x] grey level 0 (white) .. 4 (black)
  bool Dithered = false;  // the dithered grading instead of the bands; remembered per user
  std::uint8_t GreyPalette[calcfile::kLevelCount] = {};  // preview grey of each level
  // Each calculator's template, in the order of calcfile::kCalculators, patched
  // by every save for that calculator. The default calculator's is loaded at
  // start-up, any other at the first save for it.
  calcfile::ProgramTemplate Templates[calcfile::kCalculatorCount];
  std::int32_t Seconds = 0;                             // display time, 0..60
  bool EndByTime = false;                               // the program ends after Seconds
  bool EndByKey = false;                                // the program ends on a key
  bool KeyEnter = false;                                // ... the Enter key
  bool KeyClear = false;                                // ... the Clear key
  char ProgramName[calcfile::kMaxNameLength + 1] = {};  // name and terminating zero
  vcl::TBitmap* SourceBitmap = nullptr;  // the opened picture (owned); null when none
  bool PictureOk = false;                // false while the picture being opened failed a size check

  // The clock a save seeds its planes with, in whole seconds. Tests set a
  // clock of their own.
  std::function<std::time_t()> SeedClock = [] { return std::time(nullptr); };
  // Where Send to Calculator looks for cables, and how long it waits for each
  // answer of the calculator (tenths of a second). Tests put a virtual cable here.
  std::function<std::vector<calclink::Cable>(bool& permissionDenied)> FindSendCables =
      calclink::FindCables;
  unsigned SendTimeoutTenths = calclink::SendOptions{}.timeoutTenths;

 private:
  void BindComponents();
};

extern TForm1* Form1;

// The tool's key in the user's registry: its existence records that the
// first-run notice was seen, and it keeps the user's choice of grading.
inline constexpr char kUserKey[] = "Software\\Quorvane";
inline constexpr char kDitheredValue[] = "Dithered";

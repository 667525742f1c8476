// The about window: the picture, the e-mail and web links, and any
// character key to close it.
#include "about/form3.h"

#include "about/about_picture.h"
#include "forms/designs.h"

using namespace vcl;

TForm3* Form3 = nullptr;

TForm3::TForm3(TComponent* owner) : TForm(owner) {
  HandlerTable handlers;
  handlers.Add("FormCreate", this, &TForm3::FormCreate);
  handlers.Add("FormDestroy", this, &TForm3::FormDestroy);
  handlers.Add("FormKeyPress", this, &TForm3::FormKeyPress);
  handlers.Add("Label1Click", this, &TForm3::Label1Click);
  handlers.Add("Label2Click", this, &TForm3::Label2Click);
  LoadDesign(forms::Form3Design(), handlers);
  Image1 = Find<TImage>(QStringLiteral("Image1"));
  Label1 = Find<TLabel>(QStringLiteral("Label1"));
  Label2 = Find<TLabel>(QStringLiteral("Label2"));
  // The picture is drawn in code rather than kept as a bitmap resource.
  TBitmap picture;
  picture.SetImage(about::MakeAboutPicture());
  Image1->Picture()->SetBitmap(&picture);
}

TForm3::~TForm3() = default;

void TForm3::FormCreate(TObject* /*Sender*/) {}

void TForm3::FormDestroy(TObject* /*Sender*/) {}

// Only keys that produce a character arrive here (letters, digits, space,
// Enter, Esc, Backspace); arrows and Shift alone leave the window open.
void TForm3::FormKeyPress(TObject* /*Sender*/, QChar& /*Key*/) {
  Close();
}

// Each link opens what its label shows; the window stays open, and a
// missing mail program or browser goes unreported.
void TForm3::Label1Click(TObject* /*Sender*/) {
  OpenUrl(QStringLiteral("mailto:") + Label1->Caption());
}

void TForm3::Label2Click(TObject* /*Sender*/) {
  OpenUrl(Label2->Caption());
}

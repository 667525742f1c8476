// The about window: built from its design; a character key closes it.
#include "about/form3.h"

#include "about/about_picture.h"
#include "forms/designs.h"

using namespace vcl;

TForm3* Form3 = nullptr;

TForm3::TForm3(TComponent* owner) : TForm(owner) {
  HandlerTable h;
  h.Add("FormCreate", this, &TForm3::FormCreate);
  h.Add("FormDestroy", this, &TForm3::FormDestroy);
  h.Add("FormKeyPress", this, &TForm3::FormKeyPress);
  h.Add("Label1Click", this, &TForm3::Label1Click);
  h.Add("Label2Click", this, &TForm3::Label2Click);
  LoadDesign(forms::Form3Design(), h);
  Image1 = Find<TImage>("Image1");
  Label1 = Find<TLabel>("Label1");
  Label2 = Find<TLabel>("Label2");
}

TForm3::~TForm3() = default;

void TForm3::FormCreate(TObject*) {}
void TForm3::FormDestroy(TObject*) {}
void TForm3::FormKeyPress(TObject*, QChar&) {
  Close();
}
void TForm3::Label1Click(TObject*) {}
void TForm3::Label2Click(TObject*) {}

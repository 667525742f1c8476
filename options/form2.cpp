// The selection window: built from its design; the handlers come with the
// selection itself.
#include "options/form2.h"

#include "forms/designs.h"

using namespace vcl;

TForm2* Form2 = nullptr;

TForm2::TForm2(TComponent* owner) : TForm(owner) {
  HandlerTable h;
  h.Add("FormShow", this, &TForm2::FormShow);
  h.Add("FormPaint", this, &TForm2::FormPaint);
  h.Add("FormResize", this, &TForm2::FormResize);
  h.Add("FormMouseDown", this, &TForm2::FormMouseDown);
  h.Add("FormMouseMove", this, &TForm2::FormMouseMove);
  h.Add("FormMouseUp", this, &TForm2::FormMouseUp);
  h.Add("CheckBox1KeyDown", this, &TForm2::CheckBox1KeyDown);
  h.Add("CheckBox1Enter", this, &TForm2::CheckBox1Enter);
  h.Add("FormHide", this, &TForm2::FormHide);
  LoadDesign(forms::Form2Design(), h);
  CheckBox1 = Find<TCheckBox>("CheckBox1");
  CheckBox2 = Find<TCheckBox>("CheckBox2");
}

TForm2::~TForm2() {
  Free(WorkBitmap);
}

void TForm2::FormShow(TObject*) {}
void TForm2::FormPaint(TObject*) {}
void TForm2::FormResize(TObject*) {}
void TForm2::FormMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TForm2::FormMouseMove(TObject*, TShiftState, int, int) {}
void TForm2::FormMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
void TForm2::CheckBox1KeyDown(TObject*, WORD&, TShiftState) {}
void TForm2::CheckBox1Enter(TObject*) {}
void TForm2::FormHide(TObject*) {}

// The program settings below Bevel3: the name box, the ending choice (time or
// key), the key choice and the display time. They keep the state fields that
// the Save command reads in step with the controls.
#include <string>

#include "main/form1.h"
#include "vcl/translate.h"

using namespace vcl;

QString TForm1::SecondsCaption(int seconds) {
  // Always plural, 0 and 1 included.
  return Tr(calcfile::Message{"{seconds} seconds", {{"seconds", std::to_string(seconds)}}});
}

void TForm1::TimeChange(TObject*) {
  Label13->SetCaption(SecondsCaption(Time->Position()));
  Seconds = Time->Position();
}

void TForm1::Edit1Exit(TObject*) {
  // An empty name, or one the calculator cannot take (it must start with a
  // letter and hold only capitals and digits), is refused.
  const QString name = Edit1->Text();
  if (name.isEmpty() || !calcfile::IsValidProgramName(name.toStdString())) {
    MessageBox(Handle(), Tr(calcfile::kInvalidNameMessage), QString(), MB_OK);
    Edit1->SetFocus();
  }
}

void TForm1::RB1Click(TObject*) {
  EndByTime = RB1->Checked();
  EndByKey = RB2->Checked();
  // Disabling keeps the values: the Time position and the key choice survive.
  if (RB1->Checked()) {
    RBP1->SetEnabled(false);
    RBP2->SetEnabled(false);
    Time->SetEnabled(true);
    Label13->SetEnabled(true);
  } else {
    RBP1->SetEnabled(true);
    RBP2->SetEnabled(true);
    Time->SetEnabled(false);
    Label13->SetEnabled(false);
  }
}

void TForm1::RBP1Click(TObject*) {
  KeyEnter = RBP1->Checked();
  KeyClear = RBP2->Checked();
}

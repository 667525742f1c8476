// Help > Help and Help > About.
#include "about/form3.h"
#include "main/form1.h"

using namespace vcl;

void TForm1::Instuctions1Click(TObject* /*Sender*/) {
  // The help viewer opens the help file at its contents in a window of its
  // own; the tool goes on at once. A missing file goes unreported here.
  Application->HelpCommand(HELP_CONTENTS, 0);
}

void TForm1::About1Click(TObject* /*Sender*/) {
  Form3->ShowModal();
}

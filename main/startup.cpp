#include "main/startup.h"

#include "about/form3.h"
#include "main/form1.h"
#include "options/form2.h"
#include "vcl/forms.h"

int RunQuorvane(int argc, char** argv) {
  using vcl::Application;
  vcl::TApplication application(argc, argv);
  try {
    Application->Initialize();
    Application->SetTitle(QStringLiteral("Quorvane"));
    Application->SetHelpFile(QStringLiteral("help.HLP"));
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->CreateForm(Form3);
    Application->Run();
  } catch (const vcl::Exception& e) {
    Application->ShowException(e);
  }
  return 0;
}

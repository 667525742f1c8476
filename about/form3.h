// The about window (unit about): a picture and two links; a key closes it.
#pragma once

#include "vcl/vcl.h"

class TForm3 : public vcl::TForm {
 public:
  explicit TForm3(vcl::TComponent* owner);
  ~TForm3() override;

  // ---- Components
  vcl::TImage* Image1 = nullptr;
  vcl::TLabel* Label1 = nullptr;  // the e-mail link
  vcl::TLabel* Label2 = nullptr;  // the web link

  // ---- Handlers
  void FormCreate(vcl::TObject* Sender);
  void FormDestroy(vcl::TObject* Sender);
  void FormKeyPress(vcl::TObject* Sender, QChar& Key);
  void Label1Click(vcl::TObject* Sender);
  void Label2Click(vcl::TObject* Sender);
};

extern TForm3* Form3;

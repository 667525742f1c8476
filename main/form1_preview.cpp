// Capture of the stretched picture, grey levels, the preview, the threshold
// bars with their 200 ms timer, and the Default button.
#include "main/form1.h"

using namespace vcl;

void TForm1::GrabImage() {}
void TForm1::ComputeLevels() {}
void TForm1::DrawPreview() {}
void TForm1::FormPaint(TObject*) {}
void TForm1::TBar1Change(TObject*) {}
void TForm1::TimerTimer(TObject*) {}
void TForm1::DefClick(TObject*) {}

// File > Open: the picture file, its size checks and the selection window.
#include "main/form1.h"

using namespace vcl;

void TForm1::Open1Click(TObject*) {}

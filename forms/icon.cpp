// The 32 x 32 icon of the tool's windows: a calculator showing a picture in
// four greys. Our own drawing, kept as XPM text.
#include "forms/designs.h"

namespace forms {

// clang-format off
extern const char* const kIconXpm[] = {
"32 32 10 1",
"  c None",
"o c #101418",
"b c #3C4858",
"w c #C8C8C8",
"l c #AAAAAA",
"g c #757575",
"d c #363636",
"k c #000000",
"y c #D8DCE0",
"e c #4F7FD0",
"                                ",
"       oooooooooooooooooo       ",
"      obbbbbbbbbbbbbbbbbbo      ",
"      obbbbbbbbbbbbbbbbbbo      ",
"      obboooooooooooooobbo      ",
"      obbowwwwwwwwwwwwobbo      ",
"      obbowwwwwwwwwwwwobbo      ",
"      obbowwwwwwwwwwwwobbo      ",
"      obbolwwwllllllllobbo      ",
"      obbolllllllkllllobbo      ",
"      obboggggggkkkgggobbo      ",
"      obbogggggkkkkkggobbo      ",
"      obboddddkkkkkkkdobbo      ",
"      obbokkkkkkkkkkkkobbo      ",
"      obboooooooooooooobbo      ",
"      obbbbbbbbbbbbbbbbbbo      ",
"      obbbbbbbbbbbbbbbbbbo      ",
"      obbyyybyyybyyybyyybo      ",
"      obbyyybyyybyyybyyybo      ",
"      obbbbbbbbbbbbbbbbbbo      ",
"      obbyyybyyybyyybyyybo      ",
"      obbyyybyyybyyybyyybo      ",
"      obbbbbbbbbbbbbbbbbbo      ",
"      obbyyybyyybyyybyyybo      ",
"      obbyyybyyybyyybyyybo      ",
"      obbbbbbbbbbbbbbbbbbo      ",
"      obbyyybyyybyyybeeebo      ",
"      obbyyybyyybyyybeeebo      ",
"      obbbbbbbbbbbbbbbbbbo      ",
"      obbbbbbbbbbbbbbbbbbo      ",
"       oooooooooooooooooo       ",
"                                "
};
// clang-format on

}  // namespace forms

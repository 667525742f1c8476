// The design of the about window: a picture with two links over its lower
// part. Fixed size, shown where it was designed (not centred).
#include "forms/designs.h"

namespace forms {

namespace {

using vcl::ComponentDesign;
using vcl::Kind;

constexpr vcl::FontDesign kLinkFont{"MS Sans Serif", -13, false, vcl::clBlue};

constexpr ComponentDesign kComponents[] = {
    {.kind = Kind::Image,
     .name = "Image1",
     .left = 0,
     .top = 0,
     .width = 200,
     .height = 200,
     .autoSize = true},
    {.kind = Kind::Label,
     .name = "Label1",
     .left = 16,
     .top = 160,
     .width = 168,
     .height = 16,
     .caption = "quorvane@example.org",
     .font = kLinkFont,
     .transparent = true,
     .cursor = vcl::crHandPoint,
     .onClick = "Label1Click"},
    {.kind = Kind::Label,
     .name = "Label2",
     .left = 8,
     .top = 176,
     .width = 184,
     .height = 16,
     .caption = "https://example.org/quorvane",
     .font = kLinkFont,
     .transparent = true,
     .cursor = vcl::crHandPoint,
     .onClick = "Label2Click"},
};

constexpr vcl::FormDesign kForm3{
    .name = "Form3",
    .caption = "Press a key to close",
    .left = 374,
    .top = 262,
    .clientWidth = 200,
    .clientHeight = 200,
    .borderStyle = vcl::bsSingle,
    .borderIcons = vcl::biSystemMenu,
    .color = vcl::clBtnFace,
    .font = {"MS Sans Serif", -11},
    .iconXpm = kIconXpm,
    .onCreate = "FormCreate",
    .onDestroy = "FormDestroy",
    .onKeyPress = "FormKeyPress",
    .components = kComponents,
};

}  // namespace

const vcl::FormDesign& Form3Design() {
  return kForm3;
}

}  // namespace forms

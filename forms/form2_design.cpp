// The design of the selection window. Its position and size are set when it
// is shown, from the picture; the values here are the smallest client area.
#include "forms/designs.h"

namespace forms {

namespace {

using vcl::ComponentDesign;
using vcl::Kind;

constexpr ComponentDesign kComponents[] = {
    {.kind = Kind::CheckBox,
     .name = "CheckBox1",
     .left = 1,
     .top = 2,
     .width = 112,
     .height = 17,
     .caption = "Stretch image",
     .font = {"MS Sans Serif", -13},
     .tabOrder = 0,
     .onEnter = "CheckBox1Enter",
     .onKeyDown = "CheckBox1KeyDown"},
    {.kind = Kind::CheckBox,
     .name = "CheckBox2",
     .left = 128,
     .top = 2,
     .width = 97,
     .height = 17,
     .caption = "Entire Image",
     .font = {"MS Sans Serif", -13},
     .tabOrder = 1,
     .onKeyDown = "CheckBox1KeyDown"},
};

constexpr vcl::FormDesign kForm2{
    .name = "Form2",
    .caption = "Image-Press key when ready",
    .left = 0,
    .top = 0,
    .clientWidth = 254,
    .clientHeight = 88,
    .borderStyle = vcl::bsSizeable,
    .borderIcons = 0,
    .fixedSize = true,  // sized to the picture by FormShow (FormResize restores it too)
    .color = vcl::clBtnFace,
    .font = {"MS Sans Serif", -11},
    .keyPreview = false,
    .iconXpm = kIconXpm,
    .onShow = "FormShow",
    .onHide = "FormHide",
    .onPaint = "FormPaint",
    .onResize = "FormResize",
    .onMouseDown = "FormMouseDown",
    .onMouseMove = "FormMouseMove",
    .onMouseUp = "FormMouseUp",
    .components = kComponents,
};

}  // namespace

const vcl::FormDesign& Form2Design() {
  return kForm2;
}

}  // namespace forms

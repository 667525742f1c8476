// The schema of a window design: declarative tables (in forms/) that
// TForm::LoadDesign turns into the window's settings and controls. Events are
// bound by handler name through a HandlerTable that the window class fills
// with its own member functions.
#pragma once

#include <QImage>
#include <map>
#include <span>
#include <string>
#include <variant>

#include "vcl/types.h"

namespace vcl {

enum class Kind {
  Label,
  Edit,
  TrackBar,
  RadioButton,
  CheckBox,
  Button,
  Panel,
  Bevel,
  Shape,
  Image,
  MainMenu,
  MenuItem,
  OpenPictureDialog,
  SaveDialog,
  Timer,
};

// name null: the form's font (the other fields are then ignored).
struct FontDesign {
  const char* name = nullptr;
  int height = 0;
  bool bold = false;
  TColor color = clWindowText;
};

// One component. Only the fields that matter for its kind are read; the
// defaults are the class defaults. Components are created in table order, so
// later window-less controls lie over earlier ones.
struct ComponentDesign {
  Kind kind;
  const char* name;
  // The containing panel, or for a menu item the menu or item it lies in;
  // null: the form itself.
  const char* parent = nullptr;
  int left = 0, top = 0, width = 0, height = 0;
  const char* caption = nullptr;  // Caption; a TEdit's Text
  FontDesign font = {};
  bool transparent = false;
  bool checked = false;
  bool enabled = true;  // also a TTimer's Enabled
  TCursor cursor = crDefault;
  TColor color = clBtnFace;
  // TTrackBar
  int min = 0, max = 10, position = 0, pageSize = 2, lineSize = 1, frequency = 1;
  int thumbLength = 20;
  TTickMark tickMarks = tmBottomRight;
  TTickStyle tickStyle = tsAuto;
  TTrackBarOrientation orientation = trHorizontal;
  // TEdit
  int maxLength = 0;
  TEditCharCase charCase = ecNormal;
  // TImage
  bool stretch = false;
  bool autoSize = false;
  QImage (*picture)() = nullptr;  // makes the designed picture
  // TBevel, TPanel
  TBevelShape bevelShape = bsBox;
  TBevelStyle bevelStyle = bsLowered;
  TPanelBevel bevelOuter = bvRaised;
  // Focus order among the controls of the same parent; -1: not a tab stop.
  int tabOrder = -1;
  // Dialogs
  const char* defaultExt = nullptr;
  const char* filter = nullptr;
  TOpenOptions options = ofHideReadOnly;
  // TTimer
  int interval = 1000;
  // TMenuItem: the key that chooses the item from anywhere in its window, as
  // Qt names keys ("F1"); shown beside the caption.
  const char* shortCut = nullptr;
  // Events: handler names.
  const char* onClick = nullptr;
  const char* onChange = nullptr;
  const char* onEnter = nullptr;
  const char* onExit = nullptr;
  const char* onKeyDown = nullptr;
  const char* onTimer = nullptr;
};

struct FormDesign {
  const char* name;
  const char* caption;
  int left = 0, top = 0;
  // The outer size; or, when clientWidth/clientHeight are set, the client size.
  int width = 0, height = 0;
  int clientWidth = 0, clientHeight = 0;
  TBorderStyle borderStyle = bsSizeable;
  TBorderIcons borderIcons = biSystemMenu | biMinimize | biMaximize;
  // The code decides the size; the user cannot change it (bsSingle and
  // bsDialog are always fixed).
  bool fixedSize = false;
  TColor color = clBtnFace;
  FontDesign font = {"MS Sans Serif", -11};
  bool keyPreview = false;
  const char* const* iconXpm = nullptr;
  const char* menu = nullptr;  // the TMainMenu component shown as menu bar
  const char* onCreate = nullptr;
  const char* onDestroy = nullptr;
  const char* onShow = nullptr;
  const char* onHide = nullptr;
  const char* onPaint = nullptr;
  const char* onResize = nullptr;
  const char* onMouseDown = nullptr;
  const char* onMouseMove = nullptr;
  const char* onMouseUp = nullptr;
  const char* onKeyPress = nullptr;
  std::span<const ComponentDesign> components = {};
};

// The window class's handlers by name.
class HandlerTable {
 public:
  using Handler =
      std::variant<TNotifyEvent, TMouseEvent, TMouseMoveEvent, TKeyPressEvent, TKeyEvent>;

  template <class F>
  void Add(const char* name, F* form, void (F::*m)(TObject*)) {
    handlers_[name] = TNotifyEvent([form, m](TObject* s) { (form->*m)(s); });
  }
  template <class F>
  void Add(const char* name, F* form, void (F::*m)(TObject*, TMouseButton, TShiftState, int, int)) {
    handlers_[name] = TMouseEvent([form, m](TObject* s, TMouseButton b, TShiftState sh, int x,
                                            int y) { (form->*m)(s, b, sh, x, y); });
  }
  template <class F>
  void Add(const char* name, F* form, void (F::*m)(TObject*, TShiftState, int, int)) {
    handlers_[name] = TMouseMoveEvent(
        [form, m](TObject* s, TShiftState sh, int x, int y) { (form->*m)(s, sh, x, y); });
  }
  template <class F>
  void Add(const char* name, F* form, void (F::*m)(TObject*, QChar&)) {
    handlers_[name] = TKeyPressEvent([form, m](TObject* s, QChar& k) { (form->*m)(s, k); });
  }
  template <class F>
  void Add(const char* name, F* form, void (F::*m)(TObject*, WORD&, TShiftState)) {
    handlers_[name] =
        TKeyEvent([form, m](TObject* s, WORD& k, TShiftState sh) { (form->*m)(s, k, sh); });
  }

  // The handler of that name and signature; an empty function for a null
  // name. Throws vcl::Exception for an unknown name or a wrong signature.
  template <class E>
  E Get(const char* name) const {
    if (name == nullptr) return E();
    auto it = handlers_.find(name);
    if (it == handlers_.end() || !std::holds_alternative<E>(it->second)) Missing(name);
    return std::get<E>(it->second);
  }

 private:
  [[noreturn]] static void Missing(const char* name);
  std::map<std::string, Handler> handlers_;
};

}  // namespace vcl

// The common file dialogs on QFileDialog, and the plain message box.
//
// Test seams (vcl/testing.h): a queued answer replaces the next dialog, and
// message boxes can be recorded and answered without being shown.
#pragma once

#include "vcl/component.h"

namespace vcl {

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* owner);

  // Shows the dialog modally; true when the user chose a file, whose full
  // name is then in FileName. A name without an extension gets "." +
  // DefaultExt appended (when DefaultExt is set).
  virtual bool Execute();

  QString FileName() const { return fileName_; }
  void SetFileName(const QString& name) { fileName_ = name; }
  // "Description|*.ext;*.ext2|Description 2|*.x" pairs.
  QString Filter() const { return filter_; }
  void SetFilter(const QString& filter) { filter_ = filter; }
  QString DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const QString& ext) { defaultExt_ = ext; }
  // The filter shown first, and after Execute the one the user chose: 1 for
  // the first pair of Filter. A name typed without an extension gets the
  // chosen filter's extension when its pattern names one ("*.8xp"), else
  // DefaultExt.
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int index) { filterIndex_ = index; }
  TOpenOptions Options() const { return options_; }
  void SetOptions(TOpenOptions options) { options_ = options; }
  QString Title() const { return title_; }
  void SetTitle(const QString& title) { title_ = title; }

  // The filter in Qt's form: "Bitmaps (*.bmp)|*.bmp" becomes "Bitmaps (*.bmp)",
  // "Ti83 program files|*.83p" becomes "Ti83 program files (*.83p)".
  static QString QtFilter(const QString& filter);
  // name, with "." + ext appended when name has no extension and ext is set.
  static QString WithDefaultExt(const QString& name, const QString& ext);
  // The extension of the first pattern of filter pair index (1-based) when it
  // is "*.ext", else fallback.
  static QString FilterExt(const QString& filter, int index, const QString& fallback);

 protected:
  enum class Mode { Open, OpenPicture, Save };
  bool Run(Mode mode);

 private:
  QString fileName_, filter_, defaultExt_, title_;
  int filterIndex_ = 1;
  TOpenOptions options_ = ofHideReadOnly;
};

// The open dialog with a preview of the selected picture beside the list.
class TOpenPictureDialog : public TOpenDialog {
 public:
  explicit TOpenPictureDialog(TComponent* owner);
  bool Execute() override;
};

// Save mode; without ofOverwritePrompt an existing file is replaced without
// a question.
class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* owner);
  bool Execute() override;
};

// The plain message box: the text, the exact caption (empty allowed), and
// with MB_OK one OK button and no icon (MB_ICONERROR adds the error icon).
// Modal, owned by owner (a form's Handle(); null: the main form). Returns IDOK.
int MessageBox(HWND owner, const QString& text, const QString& caption, unsigned flags);

}  // namespace vcl

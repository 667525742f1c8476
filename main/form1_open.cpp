// File > Open: the picture file is checked for size and dimensions, the
// selection window chooses the region, the start-up placeholders go, and the
// region is captured, graded and previewed.
#include <QFileInfo>

#include "main/form1.h"
#include "options/form2.h"
#include "picture/picture.h"
#include "picture/picture_limits.h"
#include "vcl/translate.h"

using vcl::TObject;

namespace {

void ShowRefusal(vcl::HWND owner, const std::string& text) {
  vcl::MessageBox(owner, vcl::TrFilled(text), QString(), vcl::MB_OK);
}

// The size the file system records, without reading the file; a file that
// cannot be found counts as 0 bytes.
qint64 FileSizeByName(const QString& name) {
  const QFileInfo info(name);
  return info.exists() ? info.size() : 0;
}

}  // namespace

void TForm1::Open1Click(TObject* /*Sender*/) {
  if (!OpenDialog->Execute()) return;
  OpenFile(OpenDialog->FileName());
}

void TForm1::OpenFile(const QString& name) {
  // The dialog's name is the one the selection window loads, and where the
  // next File > Open starts.
  OpenDialog->SetFileName(name);
  if (FileSizeByName(name) > picture::kMaxFileBytes) {
    ShowRefusal(Handle(), picture::kTooLargeFile);
    return;
  }

  // The dimension test. An unreadable file throws here and the application's
  // error box reports it. The capture, Levels and the shown picture are not
  // touched until the selection window has delivered a new region.
  vcl::Free(SourceBitmap);
  SourceBitmap = new vcl::TBitmap;
  SourceBitmap->LoadFromFile(name);
  for (const std::string& refusal :
       picture::DimensionRefusals(SourceBitmap->Width(), SourceBitmap->Height())) {
    ShowRefusal(Handle(), refusal);
    PictureOk = false;
  }
  vcl::Free(SourceBitmap);
  if (!PictureOk) {
    PictureOk = true;
    return;
  }

  // The selection window loads the file again into a new SourceBitmap and
  // leaves the chosen region there.
  Form2->ShowModal();
  if (SourceBitmap == nullptr || SourceBitmap->Empty()) {
    // The file changed or vanished after the dimension test. Report it like
    // any unreadable file; the earlier picture and preview stay as they were.
    throw vcl::Exception(Form2->LoadError.isEmpty()
                             ? QStringLiteral("Cannot open file %1").arg(name)
                             : Form2->LoadError);
  }

  // The start-up placeholders go for good; Free clears each field, so a
  // later Open skips them.
  if (Shape1 != nullptr) vcl::Free(Shape1);
  if (Shape2 != nullptr) vcl::Free(Shape2);
  if (Label8 != nullptr) vcl::Free(Label8);
  if (Label9 != nullptr) vcl::Free(Label9);
  Repaint();

  GrabImage();
  ComputeLevels();
  DrawPreview();
  ImageLoaded = true;
}

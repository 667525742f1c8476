#include "vcl/dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include "vcl/forms.h"
#include "vcl/internal.h"
#include "vcl/translate.h"

namespace vcl {

namespace {

HWND DefaultOwner(HWND owner) {
  if (owner != nullptr) return owner;
  if (Application != nullptr && Application->MainForm() != nullptr)
    return Application->MainForm()->Handle();
  return nullptr;
}

// Adds a picture preview beside the file list of a (non-native) dialog.
void AddPreview(QFileDialog& dialog) {
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  if (grid == nullptr) return;
  auto* preview = new QLabel(&dialog);
  preview->setFixedSize(180, 180);
  preview->setAlignment(Qt::AlignCenter);
  preview->setFrameShape(QFrame::StyledPanel);
  grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);
  QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!QFileInfo(path).isFile() || !size.isValid()) {
      preview->clear();
      return;
    }
    reader.setScaledSize(size.scaled(preview->size() - QSize(8, 8), Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
      preview->clear();
    else
      preview->setPixmap(QPixmap::fromImage(image));
  });
}

// Room a window manager's title bar takes besides the title's text: the
// window icon and up to three buttons, with their spacing and margins.
constexpr int kTitleBarRoom = 4 * 24 + 2 * 12;

// Widens a message box so that its whole title fits in the title bar. The
// title is drawn in the window manager's font, which no program can ask for:
// the application font in bold stands in for it.
void FitTitle(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  // An empty caption shows the application's name.
  const QString title =
      box.windowTitle().isEmpty() ? QGuiApplication::applicationDisplayName() : box.windowTitle();
  QFont font = box.font();
  font.setBold(true);
  const int width = QFontMetrics(font).horizontalAdvance(title) + kTitleBarRoom;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}

QString TOpenDialog::QtFilter(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList entries;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    const QString patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(' ');
    // A description that already ends in its patterns is used as it is.
    if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('(')))
      entries << description;
    else
      entries << QStringLiteral("%1 (%2)").arg(description, patterns);
  }
  return entries.join(QStringLiteral(";;"));
}

QString TOpenDialog::WithDefaultExt(const QString& name, const QString& ext) {
  if (ext.isEmpty() || name.isEmpty() || !QFileInfo(name).suffix().isEmpty()) return name;
  return name + QLatin1Char('.') + ext;
}

QString TOpenDialog::FilterExt(const QString& filter, int index, const QString& fallback) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  const int at = 2 * (index - 1) + 1;
  if (index < 1 || at >= parts.size()) return fallback;
  const QString first = parts[at].split(QLatin1Char(';')).first().trimmed();
  const QString ext = first.startsWith(QLatin1String("*.")) ? first.mid(2) : QString();
  if (ext.isEmpty() || ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?')))
    return fallback;
  return ext;
}

bool TOpenDialog::Execute() {
  return Run(Mode::Open);
}

bool TOpenDialog::Run(Mode mode) {
  detail::SeamState& seams = detail::Seams();
  static const char* const kinds[] = {"open", "openpicture", "save"};
  seams.fileDialogs.push_back(
      {QString::fromLatin1(kinds[static_cast<int>(mode)]), filter_, defaultExt_});
  if (!seams.fileAnswers.empty()) {
    const std::optional<QString> answer = seams.fileAnswers.front();
    seams.fileAnswers.pop_front();
    if (!answer) return false;
    fileName_ = WithDefaultExt(*answer, FilterExt(filter_, filterIndex_, defaultExt_));
    return true;
  }
  if (seams.interceptFileDialogs) return false;

  QFileDialog dialog(DefaultOwner(nullptr), title_);
  // Qt's own dialog everywhere: the same on every desktop, with room for the
  // picture preview.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  const QStringList nameFilters = QtFilter(filter_).split(QStringLiteral(";;"));
  dialog.setNameFilters(nameFilters);
  if (filterIndex_ >= 1 && filterIndex_ <= nameFilters.size())
    dialog.selectNameFilter(nameFilters[filterIndex_ - 1]);
  if (mode == Mode::Save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(options_ & ofOverwritePrompt));
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((options_ & ofFileMustExist) ? QFileDialog::ExistingFile
                                                    : QFileDialog::AnyFile);
  }
  // The suffix a bare name gets follows the filter the user picks.
  const auto chosenIndex = [&] {
    const qsizetype at = nameFilters.indexOf(dialog.selectedNameFilter());
    return at < 0 ? filterIndex_ : int(at) + 1;
  };
  dialog.setDefaultSuffix(FilterExt(filter_, chosenIndex(), defaultExt_));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString&) {
    dialog.setDefaultSuffix(FilterExt(filter_, chosenIndex(), defaultExt_));
  });
  if (!fileName_.isEmpty()) dialog.selectFile(fileName_);
  if (mode == Mode::OpenPicture) AddPreview(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  filterIndex_ = chosenIndex();
  fileName_ =
      WithDefaultExt(dialog.selectedFiles().first(), FilterExt(filter_, filterIndex_, defaultExt_));
  return true;
}

TOpenPictureDialog::TOpenPictureDialog(TComponent* owner) : TOpenDialog(owner) {}
bool TOpenPictureDialog::Execute() {
  return Run(Mode::OpenPicture);
}

TSaveDialog::TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}
bool TSaveDialog::Execute() {
  return Run(Mode::Save);
}

int MessageBox(HWND owner, const QString& text, const QString& caption, unsigned flags) {
  const bool error = (flags & MB_ICONERROR) != 0;
  if (detail::InterceptMessage(text, caption, error)) return IDOK;
  QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon, caption, text,
                  QMessageBox::Ok, DefaultOwner(owner));
  box.button(QMessageBox::Ok)->setText(Tr("OK"));
  box.setTextFormat(Qt::PlainText);
  FitTitle(box);
  box.exec();
  return IDOK;
}

}  // namespace vcl

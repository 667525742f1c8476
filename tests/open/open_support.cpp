#include "open_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include "calcfile/calcfile.h"
#include "main/form1.h"
#include "main/startup.h"
#include "options/form2.h"
#include "tests/calcfile/test_support.h"
#include "vcl/testing.h"

namespace opentest {

namespace {

QTemporaryDir* gPictures = nullptr;
QString gWork;
std::unique_ptr<vcl::TApplication> gTool;

void PutU16(QByteArray& b, int at, quint32 v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char((v >> 8) & 0xFF);
}
void PutU32(QByteArray& b, int at, quint32 v) {
  PutU16(b, at, v & 0xFFFF);
  PutU16(b, at + 2, v >> 16);
}

// The templates the tool loads: the built ones, whose programs the machine
// model can run, when the build has them, else the tests' template fixture.
void PutTemplates(const QString& folder) {
  for (const calcfile::Calculator* c : calcfile::kCalculators) {
    const QString name = QString::fromLatin1(c->templateName);
    const QString target = QDir(folder).filePath(name);
#ifdef QUORVANE_DATA_DIR
    if (QFile::copy(QStringLiteral(QUORVANE_DATA_DIR "/") + name, target)) continue;
#endif
    const std::vector<std::uint8_t> bytes = calcfile::testing::TemplateBytes(*c);
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) !=
            qint64(bytes.size()))
      qFatal("cannot write %s", qPrintable(target));
  }
#ifdef QUORVANE_DATA_DIR
  QFile::copy(QStringLiteral(QUORVANE_DATA_DIR "/help.HLP"), QDir(folder).filePath("help.HLP"));
#endif
}

Qt::MouseButton QtButton(Button b) {
  return b == Button::Left ? Qt::LeftButton : Qt::RightButton;
}

Qt::MouseButtons gHeld;

void SendMouse(QEvent::Type type, int x, int y, Qt::MouseButton button) {
  QWidget* client = Form2->ClientWidget();
  // Picture coordinates are client coordinates less (2, 22).
  const QPointF at(x + 2, y + 22);
  QMouseEvent e(type, at, client->mapToGlobal(at), button, gHeld, Qt::NoModifier);
  QApplication::sendEvent(client, &e);
}

}  // namespace

void WriteBmp(const QString& path, int width, int height, const PixelFn& pixel, qint64 fileBytes) {
  const int stride = (width * 3 + 3) / 4 * 4;
  const qint64 natural = 54 + qint64(stride) * height;
  QByteArray bytes(int(std::max(natural, fileBytes)), '\0');
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutU32(bytes, 2, quint32(bytes.size()));
  PutU32(bytes, 10, 54);
  PutU32(bytes, 14, 40);
  PutU32(bytes, 18, quint32(width));
  PutU32(bytes, 22, quint32(height));
  PutU16(bytes, 26, 1);
  PutU16(bytes, 28, 24);
  PutU32(bytes, 34, quint32(stride * height));
  for (int y = 0; y < height; ++y) {
    char* row = bytes.data() + 54 + qint64(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      const QRgb c = pixel(x, y);
      row[3 * x] = char(qBlue(c));
      row[3 * x + 1] = char(qGreen(c));
      row[3 * x + 2] = char(qRed(c));
    }
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
}

QRgb Gradient(int x, int y) {
  return qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, (x + 3 * y) & 0xFF);
}

QString PictureDir() {
  return gPictures->path();
}

int RunTests(int argc, char** argv, QObject* tests) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home, work, pictures;
  if (!home.isValid() || !work.isValid() || !pictures.isValid()) return 2;
  gPictures = &pictures;
  gWork = work.path();
  qputenv("HOME", home.path().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral(".config")).toLocal8Bit());
  PutTemplates(work.path());
  QDir::setCurrent(work.path());

  QApplication app(argc, argv);
  const int result = QTest::qExec(tests, argc, argv);
  StopTool();
  gPictures = nullptr;
  return result;
}

void StartTool() {
  StopTool();
  vcl::testing::InterceptAll();
  vcl::testing::SetDataSearchPath({gWork});
  static int argc = 1;
  static char name[] = "quorvane";
  static char* argv[] = {name, nullptr};
  gTool = std::make_unique<vcl::TApplication>(argc, argv);
  if (!CreateQuorvaneWindows() || Form1 == nullptr || Form2 == nullptr)
    qFatal("the windows could not be created");
  Form1->Show();
  // Shown and active, as after a start by hand: a window opened later (the
  // help viewer) is not then passed over by the main window's activation.
  if (!QTest::qWaitForWindowActive(Form1->Window()))
    qFatal("the main window did not become active");
  vcl::testing::ClearMessages();
}

void StopTool() {
  gTool.reset();
  vcl::testing::ResetAll();
}

// ---- The selection window driver ------------------------------------------------------

struct SelectionDriver::State {
  QTimer poll;
  QTimer watchdog;
  std::function<void()> script;
  int shows = 0;
  bool timedOut = false;
  bool inShow = false;
};

SelectionDriver::SelectionDriver(std::function<void()> script) : state_(std::make_shared<State>()) {
  state_->script = std::move(script);
  std::weak_ptr<State> weak = state_;
  QObject::connect(&state_->poll, &QTimer::timeout, [weak] {
    auto s = weak.lock();
    if (!s || s->inShow) return;
    if (!Form2->Visible() || !Form2->Ready || Form2->WorkBitmap == nullptr ||
        Form2->ModalResult() != vcl::mrNone)
      return;
    s->inShow = true;
    ++s->shows;
    s->watchdog.start(20000);
    gHeld = Qt::NoButton;
    if (s->script) s->script();
    if (Form2->Visible() && Form2->ModalResult() == vcl::mrNone) PressKey(Qt::Key_Space);
    s->watchdog.stop();
    s->inShow = false;
  });
  state_->watchdog.setSingleShot(true);
  QObject::connect(&state_->watchdog, &QTimer::timeout, [weak] {
    auto s = weak.lock();
    if (!s) return;
    s->timedOut = true;
    Form2->Close();
  });
  state_->poll.start(5);
}

SelectionDriver::~SelectionDriver() {
  state_->poll.stop();
  state_->watchdog.stop();
}

int SelectionDriver::shows() const {
  return state_->shows;
}
bool SelectionDriver::timedOut() const {
  return state_->timedOut;
}

OpenResult OpenThroughMenu(const QString& path, std::function<void()> script) {
  SelectionDriver driver(std::move(script));
  vcl::testing::SetNextFileName(path);
  Form1->Open1->Action()->trigger();
  return OpenResult{driver.shows(), driver.timedOut()};
}

void PressKey(int qtKey) {
  QWidget* target = QApplication::focusWidget();
  if (target == nullptr || target->window() != Form2->Window()) target = Form2->CheckBox1->Widget();
  const QString text = qtKey == Qt::Key_Space ? QStringLiteral(" ")
                       : (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
                           ? QString(QChar(qtKey - Qt::Key_A + 'a'))
                           : QString();
  QKeyEvent e(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(target, &e);
}

void PicPress(int x, int y, Button button) {
  gHeld |= QtButton(button);
  SendMouse(QEvent::MouseButtonPress, x, y, QtButton(button));
}

void PicMove(int x, int y, Button held) {
  gHeld |= QtButton(held);
  SendMouse(QEvent::MouseMove, x, y, Qt::NoButton);
}

void PicRelease(int x, int y, Button button) {
  gHeld &= ~QtButton(button);
  SendMouse(QEvent::MouseButtonRelease, x, y, QtButton(button));
}

void PicHover(int x, int y) {
  gHeld = Qt::NoButton;
  SendMouse(QEvent::MouseMove, x, y, Qt::NoButton);
}

}  // namespace opentest

// Prints how long the windows take for the two things that must feel
// instant: one drag frame of the selection window on a 700x550 picture
// (target 4 ms), and the threshold timer's tick up to the repainted preview
// (target 2 ms). Runs the real windows offscreen, in temporary folders.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "calcfile/calcfile.h"
#include "main/form1.h"
#include "options/form2.h"
#include "vcl/testing.h"

namespace {

constexpr int kFrames = 400;
constexpr int kTicks = 400;

// Median and worst of a set of timings, in milliseconds.
void Report(const char* what, std::vector<double> ms, double target) {
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2], worst = ms.back();
  std::printf("%-44s median %6.3f ms   worst %6.3f ms   target %.0f ms  %s\n", what, median, worst,
              target, median <= target ? "ok" : "SLOW");
}

void PutTemplate(const QString& folder) {
  const QString target = QDir(folder).filePath(QStringLiteral("config.dat"));
#ifdef QUORVANE_CONFIG_DAT
  if (QFile::copy(QStringLiteral(QUORVANE_CONFIG_DAT), target)) return;
#endif
  QByteArray bytes(calcfile::kDefaultCalculator.fileSize, '\0');
  std::memcpy(bytes.data(), calcfile::kDefaultCalculator.signature,
              sizeof calcfile::kDefaultCalculator.signature);
  QFile file(target);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

void SendMouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QWidget* client = Form2->ClientWidget();
  QMouseEvent e(type, QPointF(at), client->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(client, &e);
}

// Counts the paints a widget receives, to make sure each frame was painted.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Inside the selection window: a move drag back and forth over the picture,
// each frame timed from the pointer movement to the window's repaint.
void BenchDragFrames() {
  PaintCounter counter;
  Form2->ClientWidget()->installEventFilter(&counter);
  std::vector<double> ms;
  SendMouse(QEvent::MouseButtonPress, QPoint(60, 60), Qt::LeftButton, Qt::LeftButton);
  QElapsedTimer clock;
  for (int i = 0; i < kFrames; ++i) {
    const QPoint at(60 + (i * 7) % 500, 60 + (i * 3) % 400);
    clock.start();
    SendMouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    QApplication::processEvents();  // the paint of the new frame
    ms.push_back(clock.nsecsElapsed() / 1e6);
  }
  // Back to the start, so that the release keeps the selection where it was.
  SendMouse(QEvent::MouseMove, QPoint(60, 60), Qt::NoButton, Qt::LeftButton);
  SendMouse(QEvent::MouseButtonRelease, QPoint(60, 60), Qt::LeftButton, Qt::NoButton);
  Report("selection move-drag frame, 700x550 picture", ms, 4);

  // A corner drag, which computes and draws the 3:2 outline.
  ms.clear();
  const QPoint corner(2 + Form2->SelRight, 22 + Form2->SelBottom);
  SendMouse(QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
  for (int i = 0; i < kFrames; ++i) {
    const QPoint at(100 + (i * 7) % 600, 80 + (i * 3) % 450);
    clock.start();
    SendMouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    QApplication::processEvents();
    ms.push_back(clock.nsecsElapsed() / 1e6);
  }
  SendMouse(QEvent::MouseButtonRelease, corner, Qt::LeftButton, Qt::NoButton);
  Report("selection corner-drag frame, 700x550 picture", ms, 4);
  Form2->ClientWidget()->removeEventFilter(&counter);
  std::printf("  (%d frames painted of %d)\n", counter.paints, 2 * kFrames);
}

void BenchTimerTicks() {
  PaintCounter counter;
  Form1->ClientWidget()->installEventFilter(&counter);
  std::vector<double> ms;
  QElapsedTimer clock;
  for (int i = 0; i < kTicks; ++i) {
    Form1->TBar2->SetPosition(250 + i % 100);  // starts the timer, as a user's drag does
    clock.start();
    Form1->Timer->OnTimer(Form1->Timer);  // the tick: recompute and redraw
    QApplication::processEvents();        // the repaint of the preview
    ms.push_back(clock.nsecsElapsed() / 1e6);
  }
  Report("threshold tick to repainted preview", ms, 2);
  Form1->ClientWidget()->removeEventFilter(&counter);
  std::printf("  (%d paints of the main window for %d ticks)\n", counter.paints, kTicks);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home, work;
  qputenv("HOME", home.path().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
  PutTemplate(work.path());
  QDir::setCurrent(work.path());

  vcl::TApplication app(argc, argv);
  vcl::testing::InterceptAll();
  vcl::testing::SetDataSearchPath({work.path()});
  vcl::Application->CreateForm(Form1);
  vcl::Application->CreateForm(Form2);
  if (Form1 == nullptr || Form2 == nullptr || vcl::Application->Terminated()) {
    std::fprintf(stderr, "the windows could not be created\n");
    return 1;
  }
  Form1->Show();

  QImage picture(700, 550, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, (x + 3 * y) & 0xFF));
  const QString path = QDir(work.path()).filePath(QStringLiteral("bench.bmp"));
  if (!picture.save(path, "BMP")) return 1;

  // File > Open with the selection window driven from inside its loop.
  bool ran = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (ran || !Form2->Visible() || !Form2->Ready || Form2->WorkBitmap == nullptr) return;
    ran = true;
    BenchDragFrames();
    Form2->Close();
  });
  poll.start(5);
  vcl::testing::SetNextFileName(path);
  Form1->Open1->Action()->trigger();
  poll.stop();
  if (!ran || !Form1->ImageLoaded) {
    std::fprintf(stderr, "the picture was not opened\n");
    return 1;
  }
  BenchTimerTicks();
  return 0;
}

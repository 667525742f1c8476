// Shared by the window tests: offscreen platform, a fresh home, configuration
// folder and working folder per test, the template fixture's bytes, and the
// tool started through its entry point, for the tests of start-up itself.
#pragma once

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "calcfile/calcfile.h"
#include "main/form1.h"
#include "main/startup.h"
#include "tests/calcfile/test_support.h"
#include "vcl/testing.h"

namespace guitest {

// A temporary folder that is HOME, holds the configuration folder
// (XDG_CONFIG_HOME) and is the working folder while the object lives.
class Sandbox {
 public:
  Sandbox() : previous_(QDir::currentPath()) {
    QDir(dir_.path()).mkpath(QStringLiteral("config"));
    qputenv("HOME", dir_.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", ConfigFolder().toLocal8Bit());
    QDir::setCurrent(dir_.path());
    vcl::testing::InterceptAll();
    vcl::testing::SetDataSearchPath({dir_.path()});
  }
  ~Sandbox() {
    vcl::testing::ResetAll();
    QDir::setCurrent(previous_);
  }
  QString Path() const { return dir_.path(); }
  QString ConfigFolder() const { return dir_.path() + QStringLiteral("/config"); }
  QString File(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
  QString previous_;
};

// The tests' TI-83 template (the template fixture), as file bytes.
inline QByteArray TemplateBytes() {
  const std::vector<std::uint8_t> bytes = calcfile::testing::TemplateBytes(calcfile::kTi83);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

// Whether the configuration folder shows that the first-run notice was given.
enum class FirstRun { NotYet, Done };

// The window tests' fixture for a test function: a sandbox holding the
// template fixture as "config.dat" where the tool looks for it, after a
// first run or before any.
inline std::unique_ptr<Sandbox> ToolSandbox(FirstRun firstRun) {
  auto sandbox = std::make_unique<Sandbox>();
  QFile file(sandbox->File(QStringLiteral("config.dat")));
  const QByteArray bytes = TemplateBytes();
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    qFatal("cannot write the template into the sandbox");
  if (firstRun == FirstRun::Done) QDir(sandbox->ConfigFolder()).mkpath(QStringLiteral("Quorvane"));
  return sandbox;
}

// Runs the tool in-process as its entry point does. whileRunning runs once
// the event loop is up with the main window shown; then File > Exit ends it.
struct RunResult {
  int code = -1;
  bool shown = false;  // the event loop ran with the main window
};
// args: the command line after the program name.
inline RunResult RunTool(const std::function<void()>& whileRunning = {},
                         const QStringList& args = {}) {
  RunResult result;
  vcl::testing::SetRunHook([&] {
    result.shown = Form1 != nullptr && Form1->Visible();
    if (whileRunning) whileRunning();
    if (Form1 != nullptr) Form1->Exit1->Action()->trigger();
  });
  std::vector<QByteArray> bytes = {QByteArrayLiteral("quorvane")};
  for (const QString& arg : args) bytes.push_back(arg.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(bytes.size());
  result.code = RunQuorvane(argc, argv.data());
  vcl::testing::SetRunHook(nullptr);
  return result;
}

// Clicks a radio button or check box on its indicator (a click on the empty
// part of a wide button is ignored).
inline void ClickIndicator(QWidget* w) {
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
}

// Makes the main window active, so that focus changes happen as for a user.
inline bool ActivateMainWindow() {
  Form1->Window()->activateWindow();
  return QTest::qWaitForWindowActive(Form1->Window());
}

}  // namespace guitest

// A Qt Test main that runs offscreen unless told otherwise.
#define QUORVANE_GUI_TEST_MAIN(TestClass)                                                        \
  int main(int argc, char** argv) {                                                              \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
    QApplication app(argc, argv);                                                                \
    TestClass test;                                                                              \
    return QTest::qExec(&test, argc, argv);                                                      \
  }

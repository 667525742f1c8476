// Shared by the Open and selection window tests: the tool started in-process
// in a temporary home and working folder, BMP files written for real, and a
// driver that acts inside the modal selection window.
#pragma once

#include <QRgb>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QObject;

namespace opentest {

// Colour of picture pixel (x, y).
using PixelFn = std::function<QRgb(int x, int y)>;

// Writes a 24-bit bottom-up BMP by hand. With fileBytes larger than the
// natural size the file is padded with zero bytes after the pixel rows.
void WriteBmp(const QString& path, int width, int height, const PixelFn& pixel,
              qint64 fileBytes = 0);
// A picture in which every pixel differs from its neighbours.
QRgb Gradient(int x, int y);

// Points HOME, XDG_CONFIG_HOME and the working folder at temporary folders,
// puts a valid "config.dat" in the working folder, and runs the Qt Test
// object. Its init() and cleanup() call StartTool and StopTool.
int RunTests(int argc, char** argv, QObject* tests);

// Creates the application object and the main and selection windows afresh
// (message boxes and file dialogs go to the test seams, every seam starts
// cleared) and shows the main window: each test function starts from a tool
// just started, whatever ran before it.
void StartTool();
// Destroys what StartTool made.
void StopTool();

// A folder for the pictures of one test run.
QString PictureDir();

// While alive, watches for the selection window: once it is shown and set
// up, runs script inside its modal loop, then (unless the script closed it)
// closes it with a Space key press. A window still open after 20 s is closed
// and counted as a failure.
class SelectionDriver {
 public:
  explicit SelectionDriver(std::function<void()> script = {});
  ~SelectionDriver();
  SelectionDriver(const SelectionDriver&) = delete;
  SelectionDriver& operator=(const SelectionDriver&) = delete;
  int shows() const;      // times the script ran
  bool timedOut() const;  // the watchdog had to close the window

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// File > Open of path through the file dialog seam, with the selection
// window (if it opens) driven by script and closed by a key.
struct OpenResult {
  int selectionShows = 0;
  bool timedOut = false;
};
OpenResult OpenThroughMenu(const QString& path, std::function<void()> script = {});

// Presses a key on the focused check box of the selection window (press
// only: the window hides at the press, as it does for a real key).
void PressKey(int qtKey);

// Mouse actions on the selection window, in picture coordinates.
enum class Button { Left, Right };
void PicPress(int x, int y, Button button = Button::Left);
void PicMove(int x, int y, Button held = Button::Left);
void PicRelease(int x, int y, Button button = Button::Left);
void PicHover(int x, int y);

}  // namespace opentest

// Shared by the Save, About, Help and end-to-end tests, which start the tool
// as the Open tests do (tests/open/open_support.h): folders for their files,
// a driver for modal windows, and a reader that checks a saved program file
// against the levels it should hold.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "calcfile/calcfile.h"

class QObject;
class QTimer;
class QWidget;

namespace savetest {

// A new empty folder for the files of one test (in opentest::PictureDir()).
QString NewDir();

QByteArray ReadFile(const QString& path);
void WriteFile(const QString& path, const QByteArray& bytes);
// Names in a folder, hidden ones included, sorted.
QStringList Entries(const QString& dir);

// While alive, runs act inside the next modal window's loop, as soon as that
// window is active. Acting must end with the window closed.
class ModalDriver {
 public:
  explicit ModalDriver(std::function<void(QWidget* modal)> act);
  ~ModalDriver();
  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;
  // A modal window appeared and act ran.
  bool ran() const { return *ran_; }

 private:
  std::shared_ptr<bool> ran_;
  QTimer* timer_;
};

// Greys well inside the bands of the default thresholds, level 0 to 4.
inline constexpr std::uint8_t kGreyOfLevel[calcfile::kLevelCount] = {240, 175, 125, 75, 10};

// Opens, through File > Open as a user does, a 96 x 64 picture whose pixels
// have the greys of `levels`: the selection window starts on the calculator
// screen, 96 x 64, which the capture doubles. True when the window graded it
// to `levels` with the bars at their defaults.
bool OpenLevels(const calcfile::LevelGrid& levels);

// What a saved program file should hold.
struct Expected {
  const calcfile::LevelGrid* levels = nullptr;  // each pixel in exactly that many planes
  QByteArray name;                              // 1..8 characters
};

// Checks size, signature, checksum, name and the picture text against
// expected; returns what is wrong, or an empty string.
QString CheckProgramFile(const QByteArray& file, const Expected& expected);

// The four planes as they stand in the file's picture text.
bool DecodePlanes(const QByteArray& file, calcfile::PlaneSet& planes);

}  // namespace savetest

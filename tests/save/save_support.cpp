#include "tests/save/save_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstring>

#include "main/form1.h"
#include "tests/open/open_support.h"

namespace savetest {

QString NewDir() {
  static int count = 0;
  const QString path =
      QDir(opentest::PictureDir()).filePath(QStringLiteral("files%1").arg(++count));
  QDir().mkpath(path);
  return path;
}

bool OpenLevels(const calcfile::LevelGrid& levels) {
  const QString path = NewDir() + QStringLiteral("/levels.bmp");
  opentest::WriteBmp(path, calcfile::kScreenWidth, calcfile::kScreenHeight, [&](int x, int y) {
    const int g = kGreyOfLevel[levels[y][x]];
    return qRgb(g, g, g);
  });
  const opentest::OpenResult opened = opentest::OpenThroughMenu(path);
  return opened.selectionShows == 1 && !opened.timedOut && Form1->ImageLoaded &&
         std::memcmp(Form1->Levels, levels, sizeof levels) == 0;
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

QStringList Entries(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

ModalDriver::ModalDriver(std::function<void(QWidget*)> act)
    : ran_(std::make_shared<bool>(false)), timer_(new QTimer) {
  QObject::connect(timer_, &QTimer::timeout, [timer = timer_, act, ran = ran_] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    timer->stop();
    *ran = true;
    act(modal);
  });
  timer_->start(10);
}

ModalDriver::~ModalDriver() {
  delete timer_;
}

bool DecodePlanes(const QByteArray& file, calcfile::PlaneSet& planes) {
  if (file.size() != static_cast<qsizetype>(calcfile::kTi83.fileSize)) return false;
  for (int k = 0; k < calcfile::kPlaneCount; ++k)
    for (int i = 0; i < calcfile::kPlaneBytes; ++i) {
      const qsizetype at =
          calcfile::kTi83.pictureOffset() + calcfile::kTi83.planeLength() * k + 2 * i;
      const QByteArray digits = file.mid(at, 2);
      // Upper-case hexadecimal only.
      for (char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
      planes[k][i] = static_cast<std::uint8_t>(digits.toUInt(nullptr, 16));
    }
  return true;
}

QString CheckProgramFile(const QByteArray& file, const Expected& expected) {
  if (file.size() != static_cast<qsizetype>(calcfile::kTi83.fileSize))
    return QStringLiteral("file has %1 bytes").arg(file.size());
  if (!file.startsWith(QByteArray("**TI83**\x1A\x0A\x00", 11)))
    return QStringLiteral("no TI-83 signature");
  unsigned sum = 0;
  for (std::size_t i = calcfile::kChecksumFirst; i <= calcfile::kTi83.checksumLast(); ++i)
    sum += static_cast<std::uint8_t>(file[i]);
  const unsigned stored = static_cast<std::uint8_t>(file[calcfile::kTi83.checksumOffset()]) |
                          static_cast<std::uint8_t>(file[calcfile::kTi83.checksumOffset() + 1])
                              << 8;
  if ((sum & 0xFFFF) != stored)
    return QStringLiteral("checksum %1 stored, %2 computed").arg(stored).arg(sum & 0xFFFF);

  QByteArray name = expected.name;
  name.resize(calcfile::kMaxNameLength, '\0');
  if (file.mid(calcfile::kNameOffset, calcfile::kMaxNameLength) != name)
    return QStringLiteral("name is '%1'")
        .arg(QString::fromLatin1(file.mid(calcfile::kNameOffset, calcfile::kMaxNameLength)));

  if (expected.levels == nullptr) return {};
  calcfile::PlaneSet planes;
  if (!DecodePlanes(file, planes)) return QStringLiteral("picture text is not hexadecimal");
  for (int y = 0; y < calcfile::kScreenHeight; ++y)
    for (int x = 0; x < calcfile::kScreenWidth; ++x) {
      int set = 0;
      for (int k = 0; k < calcfile::kPlaneCount; ++k)
        if (planes[k][y * 12 + x / 8] & (0x80 >> (x % 8))) ++set;
      if (set != (*expected.levels)[y][x])
        return QStringLiteral("pixel (%1, %2) of level %3 is set in %4 planes")
            .arg(x)
            .arg(y)
            .arg((*expected.levels)[y][x])
            .arg(set);
    }
  return {};
}

}  // namespace savetest

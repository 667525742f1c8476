// Renders the windows' drawn icon (forms/icon.cpp) as PNG files for the
// desktop's hicolor icon theme, at build time:
//   quorvane-render-icon OUTPUT_DIR NAME SIZE...
// writes OUTPUT_DIR/<SIZE>x<SIZE>/apps/NAME.png for each SIZE.
#include <QDir>
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "forms/designs.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR NAME SIZE...\n", argv[0]);
    return 2;
  }
  const QImage icon = QImage(forms::kIconXpm).convertToFormat(QImage::Format_ARGB32);
  if (icon.isNull()) {
    std::fprintf(stderr, "%s: the icon cannot be read\n", argv[0]);
    return 1;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  const QString name = QString::fromLocal8Bit(argv[2]);
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0) {
      std::fprintf(stderr, "%s: bad size '%s'\n", argv[0], argv[i]);
      return 2;
    }
    // Whole multiples of the drawing keep its pixels crisp; other sizes are
    // smoothed.
    const Qt::TransformationMode mode =
        size % icon.width() == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
    const QImage scaled = icon.scaled(size, size, Qt::IgnoreAspectRatio, mode);
    const QString folder = QStringLiteral("%1x%1/apps").arg(size);
    const QString path = out.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    if (!out.mkpath(folder) || !scaled.save(path, "PNG")) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(path));
      return 1;
    }
  }
  return 0;
}

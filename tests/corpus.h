// Where the tests find the BMP corpus: the folder named by the environment
// variable QUORVANE_BMP_CORPUS, else the one the build was configured with
// (the CMake cache variable of the same name, compiled in as
// QUORVANE_BMP_CORPUS).
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTest>
#include <utility>

namespace corpus {

inline QString Dir() {
  const QByteArray fromEnvironment = qgetenv("QUORVANE_BMP_CORPUS");
  return fromEnvironment.isEmpty() ? QStringLiteral(QUORVANE_BMP_CORPUS)
                                   : QString::fromLocal8Bit(fromEnvironment);
}

inline bool Present() {
  return QDir(Dir() + QStringLiteral("/g")).exists();
}

// The line a skipped corpus case reports: the first one of a run says where
// the corpus was looked for and how to point to it, the others refer to it.
inline QString MissingLine() {
  static bool told = false;
  if (std::exchange(told, true)) return QStringLiteral("no BMP corpus (see the first skip)");
  return QStringLiteral(
             "BMP corpus not found at %1; its cases are skipped. Point to it with the "
             "environment variable QUORVANE_BMP_CORPUS or the CMake cache variable of that name.")
      .arg(Dir());
}

}  // namespace corpus

// Skips the calling test function (all its rows, when called in its _data
// function) without the corpus.
#define QUORVANE_REQUIRE_CORPUS() \
  if (!corpus::Present()) QSKIP(qPrintable(corpus::MissingLine()))

// The BMP corpus for Qt Test: where it is, and the skip of a test function
// without it.
#pragma once

#include <QTest>

#include "tests/corpus_dir.h"

// Skips the calling test function (all its rows, when called in its _data
// function) without the corpus.
#define QUORVANE_REQUIRE_CORPUS() \
  if (!corpus::Present()) QSKIP(qPrintable(corpus::MissingLine()))

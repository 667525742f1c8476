// Runs the built quorvane-convert on pictures made here and checks the files
// it writes (or refuses to write) and what it says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <set>
#include <thread>

#include "calcfile/calcfile.h"
#include "calcfile/pipeline.h"
#include "picture.h"
#include "tests/calcfile/test_support.h"
#include "tests/corpus_dir.h"

namespace {

using calcfile::testing::kTemplateKeyFlag;

// The tests' template of the calculator.
QByteArray MakeTemplate(const calcfile::Calculator& calculator = calcfile::kTi83) {
  const std::vector<std::uint8_t> bytes = calcfile::testing::TemplateBytes(calculator);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

struct Result {
  int exitCode = -1;
  QString out, err;
};

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// A picture filled with one grey; brightness is three times the grey.
QImage Grey(int width, int height, int grey) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(qRgb(grey, grey, grey));
  return image;
}

// Greys that fall in levels 0..4 with the default thresholds.
constexpr int kGreyOfLevel[5] = {255, 170, 120, 60, 0};

// The picture text of a file as plane characters (offsets 408..6551).
QByteArray PictureText(const QByteArray& file) {
  return file.mid(int(calcfile::kTi83.pictureOffset()), 4 * int(calcfile::kTi83.planeLength()));
}

bool ChecksumHolds(const QByteArray& file) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(file.constData());
  return file.size() == int(calcfile::kTi83.fileSize) &&
         calcfile::ComputeChecksum(calcfile::kTi83, b) ==
             (b[calcfile::kTi83.checksumOffset()] | b[calcfile::kTi83.checksumOffset() + 1] << 8);
}

class ConvertTest : public ::testing::Test {
 protected:
  // The template lies in the user's data folder ($XDG_CONFIG_HOME/Quorvane),
  // the first place the converter looks.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir(dir_.path()).mkpath("config/Quorvane"));
    WriteAll(Path("config/Quorvane/config.dat"), MakeTemplate());
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("XDG_CONFIG_HOME", Path("config"));
    env_.insert("XDG_DATA_DIRS", Path("no-data"));
  }

  QString Path(const QString& name) const { return dir_.filePath(name); }

  QString Save(const QString& name, const QImage& image) {
    EXPECT_TRUE(image.save(Path(name))) << name.toStdString();
    return name;
  }

  // Runs the converter in the fixture's folder (or in workDir).
  Result Run(const QStringList& args, const QString& workDir = {},
             const QString& program = QStringLiteral(QUORVANE_CONVERT_EXE)) {
    QProcess process;
    process.setProcessEnvironment(env_);
    process.setWorkingDirectory(workDir.isEmpty() ? dir_.path() : workDir);
    process.start(program, args);
    Result result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
      ADD_FAILURE() << "the converter did not finish normally";
      process.kill();
      process.waitForFinished();
      return result;
    }
    result.exitCode = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
  }

  // Files in a folder, hidden ones (left-over temporary files) included.
  QStringList Entries(const QString& folder) const {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

  QTemporaryDir dir_;
  QProcessEnvironment env_;
};

// ---- Arguments ---------------------------------------------------------------

TEST_F(ConvertTest, BadArgumentsExitWithTwoAndAHint) {
  Save("a.bmp", Grey(120, 80, 255));
  Save("b.bmp", Grey(120, 80, 255));
  QDir(dir_.path()).mkdir("out");
  const struct {
    QStringList args;
    const char* message;
  } cases[] = {
      {{}, "no picture given"},
      {{"a.bmp"}, "no output given"},
      {{"a.bmp", "-o"}, "option '-o' needs a value"},
      {{"a.bmp", "-o", "x.83p", "--bogus"}, "unknown option '--bogus'"},
      {{"a.bmp", "-o", "x.83p", "-x"}, "unknown option '-x'"},
      {{"a.bmp", "-o", "x.83p", "--name", ""}, "invalid program name ''"},
      {{"a.bmp", "-o", "x.83p", "--name", "1PIC"}, "invalid program name '1PIC'"},
      {{"a.bmp", "-o", "x.83p", "--name", "ABCDEFGHI"}, "invalid program name 'ABCDEFGHI'"},
      {{"a.bmp", "-o", "x.83p", "--name", "A-B"}, "invalid program name 'A-B'"},
      {{"a.bmp", "-o", "x.83p", "--name"}, "option '--name' needs a value"},
      {{"a.bmp", "-o", "x.83p", "--seconds", "61"}, "--seconds must be"},
      {{"a.bmp", "-o", "x.83p", "--seconds", "-1"}, "--seconds must be"},
      {{"a.bmp", "-o", "x.83p", "--seconds", "ten"}, "--seconds must be"},
      {{"a.bmp", "-o", "x.83p", "--seconds", " 5"}, "--seconds must be"},
      {{"a.bmp", "-o", "x.83p", "--key", "escape"}, "--key must be 'enter' or 'clear'"},
      {{"a.bmp", "-o", "x.83p", "--seconds", "5", "--key", "enter"}, "cannot be used together"},
      {{"a.bmp", "-o", "x.83p", "--thresholds", "1,2,3"}, "--thresholds must be"},
      {{"a.bmp", "-o", "x.83p", "--thresholds", "1,2,3,768"}, "--thresholds must be"},
      {{"a.bmp", "-o", "x.83p", "--thresholds", "1,2,,4"}, "--thresholds must be"},
      {{"a.bmp", "-o", "x.83p", "--region", "0,0,0,63"}, "--region must be"},
      {{"a.bmp", "-o", "x.83p", "--region", "-1,0,95,63"}, "--region must be"},
      {{"a.bmp", "-o", "x.83p", "--region", "0,0,95"}, "--region must be"},
      {{"a.bmp", "-o", "x.83p", "--region", "0,0,95,63", "--entire"}, "cannot be used together"},
      {{"a.bmp", "-o", "x.83p", "--seed", "-3"}, "--seed must be"},
      {{"a.bmp", "-o", "x.83p", "--seed", "4294967296"}, "--seed must be"},
      {{"a.bmp", "b.bmp", "-o", "x.83p"}, "several pictures need a folder"},
      {{"a.bmp", "b.bmp", "-o", "out/", "--preview", "p.png"}, "--preview works with one"},
      {{"a.bmp", "sub/a.png", "-o", "out/"}, "'a.bmp' and 'sub/a.png' would both be written"},
      {{"a.bmp", "-o", ""}, "option '-o' needs a file name, not an empty value"},
      {{"a.bmp", "--output=", "x.83p"}, "option '--output' needs a file name"},
      {{"a.bmp", "-o", "x.83p", "--preview", ""}, "option '--preview' needs a file name"},
      {{"a.bmp", "-o", "x.83p", "--template", ""}, "option '--template' needs a file name"},
      {{"a.bmp", "-o", "x.83p", "--template="}, "option '--template' needs a file name"},
      {{"a.bmp", "-o", "x.83p", "--name", "ß"}, "invalid program name 'ß' (1 to 8 characters"},
      {{"a.bmp", "-o", "x.83p", "--name", "ﬁ"}, "invalid program name 'ﬁ'"},
      {{"a.bmp", "-o", "x.83p", "--name", "pé"}, "invalid program name 'pé'"},
      {{"a.bmp", "-o", "x.83p", "--name", "Ａ"}, "invalid program name 'Ａ'"},
      {{"a.bmp", "-o", "x.83p", "--calculator", "ti84"}, "--calculator must be 'ti83' or"},
      {{"a.bmp", "-o", "x.8xp", "--calculator", "ti83"}, "is a TI-83 Plus/TI-84 Plus program"},
      {{"a.bmp", "-o", "x.83p", "--calculator=ti83plus"}, "is a TI-83 program file, but"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Result r = Run(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("--help")) << r.err.toStdString();
  }
  // Nothing was written by any of them.
  EXPECT_EQ(Entries(dir_.path()), (QStringList{"a.bmp", "b.bmp"}));
  EXPECT_TRUE(Entries(Path("out")).isEmpty());
}

TEST_F(ConvertTest, HelpAndVersion) {
  Result r = Run({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.out.startsWith("Usage: quorvane-convert [options] PICTURE... -o"));
  EXPECT_TRUE(r.out.contains("--region X,Y,W,H"));
  EXPECT_TRUE(r.out.contains("--dither "));
  r = Run({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "quorvane-convert " QUORVANE_VERSION "\n");
}

// Each good option shows in the bytes of the file written.
TEST_F(ConvertTest, GoodOptionsReachTheFile) {
  // Left half black, right half white.
  QImage halves = Grey(400, 300, 255);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 200; ++x) halves.setPixel(x, y, qRgb(0, 0, 0));
  Save("halves.bmp", halves);
  Save("white.png", Grey(100, 70, 255));

  const QByteArray allBlack(6144, 'F'), allWhite(6144, '0');
  const struct {
    QStringList args;
    QByteArray name;     // offsets 60..67
    QByteArray ending;   // offsets 6555..6560
    QByteArray picture;  // offsets 408..6551, when known
  } cases[] = {
      {{"halves.bmp"}, QByteArray("ZPICTURE"), "100C8" + QByteArray(1, kTemplateKeyFlag), allBlack},
      {{"halves.bmp", "--name", "pic"}, QByteArray("PIC\0\0\0\0\0", 8), {}, {}},
      {{"halves.bmp", "--name=Abc12345"}, "ABC12345", {}, {}},
      {{"halves.bmp", "--seconds", "0"}, {}, "10000" + QByteArray(1, kTemplateKeyFlag), {}},
      {{"halves.bmp", "--seconds=60"}, {}, "104B0" + QByteArray(1, kTemplateKeyFlag), {}},
      {{"halves.bmp", "--key", "enter"}, {}, "001231", {}},
      {{"halves.bmp", "--key=clear"}, {}, "00123" + QByteArray(1, kTemplateKeyFlag), {}},
      {{"halves.bmp", "--region", "300,100,96,64"}, {}, {}, allWhite},
      {{"halves.bmp", "--region", "304,236,96,64"}, {}, {}, allWhite},  // flush with the corner
      {{"halves.bmp", "--region=0,0,200,300"}, {}, {}, allBlack},
      {{"white.png", "--thresholds", "767,767,767,767"}, {}, {}, allBlack},
      {{"white.png", "--thresholds", "0,0,0,765"}, {}, {}, allWhite},
      {{"white.png", "--entire"}, {}, {}, allWhite},
      {{"white.png", "--seed", "4294967295"}, {}, {}, allWhite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    QFile::remove(Path("out.83p"));
    const Result r = Run(c.args + QStringList{"-o", "out.83p"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty());
    const QByteArray file = ReadAll(Path("out.83p"));
    ASSERT_EQ(file.size(), int(calcfile::kTi83.fileSize));
    EXPECT_TRUE(ChecksumHolds(file));
    if (!c.name.isEmpty()) {
      EXPECT_EQ(file.mid(60, 8), c.name);
    }
    if (!c.ending.isEmpty()) {
      EXPECT_EQ(file.mid(6555, 6), c.ending);
    }
    if (!c.picture.isEmpty()) {
      EXPECT_EQ(PictureText(file), c.picture);
    }
  }
}

// The calculator comes from --calculator or the output's extension, and
// decides the layout, the template and a folder's file names.
TEST_F(ConvertTest, TheCalculatorPicksLayoutTemplateAndExtension) {
  WriteAll(Path("config8x.dat"), MakeTemplate(calcfile::kTi83Plus));
  Save("p.bmp", Grey(120, 80, 60));
  QDir(dir_.path()).mkdir("out");
  const struct {
    QStringList args;
    QString written;
    const calcfile::Calculator* calculator;
  } cases[] = {
      {{"-o", "a.83p"}, "a.83p", &calcfile::kTi83},
      {{"-o", "a.8xp"}, "a.8xp", &calcfile::kTi83Plus},
      {{"-o", "a.8XP"}, "a.8XP", &calcfile::kTi83Plus},
      {{"-o", "a.bin"}, "a.bin", &calcfile::kTi83},
      {{"-o", "a.bin", "--calculator", "ti83plus"}, "a.bin", &calcfile::kTi83Plus},
      {{"-o", "a.8xp", "--calculator", "ti83plus"}, "a.8xp", &calcfile::kTi83Plus},
      {{"-o", "a.83p", "--calculator", "ti83"}, "a.83p", &calcfile::kTi83},
      {{"-o", "out/"}, "out/p.83p", &calcfile::kTi83},
      {{"-o", "out/", "--calculator", "ti83plus"}, "out/p.8xp", &calcfile::kTi83Plus},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Result r = Run(QStringList{"p.bmp", "--seconds", "60"} + c.args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray file = ReadAll(Path(c.written));
    ASSERT_TRUE(QFile::remove(Path(c.written)));
    const calcfile::Calculator& calc = *c.calculator;
    ASSERT_EQ(file.size(), int(calc.fileSize));
    EXPECT_EQ(std::memcmp(file.constData(), calc.signature, sizeof calc.signature), 0);
    const auto* b = reinterpret_cast<const std::uint8_t*>(file.constData());
    EXPECT_EQ(calcfile::ComputeChecksum(calc, b),
              b[calc.checksumOffset()] | b[calc.checksumOffset() + 1] << 8);
    // Level 3 everywhere: three planes set per pixel, count 1200 for 60 s.
    if (&calc == &calcfile::kTi83Plus) {
      EXPECT_EQ(b[calc.endingFlagOffset], 0x01);
      EXPECT_EQ(b[calc.timeCountOffset] | b[calc.timeCountOffset + 1] << 8, 1200);
    } else {
      EXPECT_EQ(file.mid(int(calc.endingFlagOffset), 5), "104B0");
    }
  }
}

// For the same picture, settings and seed, the two files carry the same planes.
TEST_F(ConvertTest, BothCalculatorsGetTheSamePlanes) {
  WriteAll(Path("config8x.dat"), MakeTemplate(calcfile::kTi83Plus));
  QImage ramp(192, 128, QImage::Format_RGB32);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 192; ++x) ramp.setPixel(x, y, qRgb(x + y / 2, x, y * 2));
  Save("ramp.bmp", ramp);
  for (const char* out : {"a.83p", "a.8xp"})
    ASSERT_EQ(Run({"ramp.bmp", "--entire", "--seed", "99", "-o", out}).exitCode, 0) << out;
  const QByteArray text = PictureText(ReadAll(Path("a.83p")));
  const QByteArray plain =
      ReadAll(Path("a.8xp")).mid(int(calcfile::kTi83Plus.pictureOffset()), 4 * 768);
  ASSERT_EQ(plain.size(), 4 * 768);
  EXPECT_EQ(QByteArray::fromHex(text), plain);
  EXPECT_NE(text, QByteArray(text.size(), '0')) << "the ramp has dark pixels";
}

TEST_F(ConvertTest, RegionOutsideThePictureIsRefused) {
  Save("p.bmp", Grey(120, 80, 255));
  const Result r = Run({"p.bmp", "--region", "30,20,91,60", "-o", "out.83p"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "p.bmp: the region 30,20,91,60 does not lie inside the picture (120x80)\n");
  EXPECT_FALSE(QFile::exists(Path("out.83p")));
}

// ---- Size limits ---------------------------------------------------------------

TEST_F(ConvertTest, SizeLimitsAndTheirMessages) {
  const QString large = "p.bmp: Too large Image (max 700x550)\n";
  const QString small = "p.bmp: Too small Image (min 96x64)\n";
  const struct {
    int width, height;
    QString messages;  // empty: accepted
  } cases[] = {
      {700, 550, {}},  {96, 64, {}},    {701, 550, large},        {700, 551, large},
      {95, 64, small}, {96, 63, small}, {800, 50, large + small}, {50, 800, large + small},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    Save("p.bmp", Grey(c.width, c.height, 128));
    QFile::remove(Path("out.83p"));
    const Result r = Run({"p.bmp", "-o", "out.83p"});
    EXPECT_EQ(r.exitCode, c.messages.isEmpty() ? 0 : 1);
    EXPECT_EQ(r.err, c.messages);
    EXPECT_EQ(QFile::exists(Path("out.83p")), c.messages.isEmpty());
  }
}

// The file size is checked before the file is read: 10,000,000 bytes pass,
// one more is refused.
TEST_F(ConvertTest, FileSizeLimit) {
  Save("p.bmp", Grey(120, 80, 255));
  QByteArray bytes = ReadAll(Path("p.bmp"));
  bytes.resize(int(picture::kMaxFileBytes), '\0');
  WriteAll(Path("limit.bmp"), bytes);
  bytes.append('\0');
  WriteAll(Path("over.bmp"), bytes);

  Result r = Run({"limit.bmp", "-o", "limit.83p"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  r = Run({"over.bmp", "-o", "over.83p"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "over.bmp: Too large Image\n");
  EXPECT_FALSE(QFile::exists(Path("over.83p")));
}

// ---- Batches, failures, no partial files ----------------------------------------

TEST_F(ConvertTest, BatchWritesTheGoodOnesAndReportsTheRest) {
  Save("one.bmp", Grey(120, 80, 60));
  Save("two.png", Grey(200, 100, 170));
  Save("tiny.bmp", Grey(50, 50, 0));
  WriteAll(Path("text.bmp"), "not a picture");
  QDir(dir_.path()).mkdir("out");

  for (const QString output : {"out/", "out"}) {  // a trailing slash or an existing folder
    SCOPED_TRACE(output.toStdString());
    const Result r = Run(
        {"one.bmp", "text.bmp", "tiny.bmp", "missing.bmp", "two.png", "--seed", "7", "-o", output});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Entries(Path("out")), (QStringList{"one.83p", "two.83p"}));
    EXPECT_TRUE(r.err.contains("text.bmp: The picture format is not supported\n"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("tiny.bmp: Too small Image (min 96x64)\n"));
    EXPECT_TRUE(r.err.contains("missing.bmp: Cannot open file missing.bmp\n"));
    EXPECT_EQ(r.err.count('\n'), 3);
  }
  // Each file equals a conversion of its picture alone.
  ASSERT_EQ(Run({"two.png", "--seed", "7", "-o", "alone.83p"}).exitCode, 0);
  EXPECT_EQ(ReadAll(Path("out/two.83p")), ReadAll(Path("alone.83p")));
}

TEST_F(ConvertTest, FailedWritesLeaveNoFile) {
  Save("p.bmp", Grey(120, 80, 60));
  Result r = Run({"p.bmp", "-o", "nowhere/out.83p"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "nowhere/out.83p: Error writing file: No such file or directory\n");

  r = Run({"p.bmp", "-o", "nowhere/"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "nowhere/p.83p: Error writing file: No such file or directory\n");

  r = Run({"p.bmp", "-o", "out.83p", "--preview", "nowhere/p.png"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "nowhere/p.png: Error writing file: No such file or directory\n");
  EXPECT_EQ(Entries(dir_.path()), (QStringList{"out.83p", "p.bmp"}));
}

// Each failed write names its path and why, in the system's words.
TEST_F(ConvertTest, AFailedWriteSaysWhy) {
  Save("p.bmp", Grey(120, 80, 60));
  WriteAll(Path("old.83p"), "old program");
  const QString longName = QString(300, 'N') + ".83p";
  const struct {
    QString shell;  // run before the converter, in the same shell
    QStringList args;
    QString err;
  } cases[] = {
      {{}, {"-o", "p.bmp/x.83p"}, "p.bmp/x.83p: Error writing file: Not a directory\n"},
      {{}, {"-o", longName}, longName + ": Error writing file: File name too long\n"},
      {{}, {"-o", "/dev/full"}, "/dev/full: Error writing file: No space left on device\n"},
      // A disk that fills up part-way: a file size limit, its signal ignored.
      {"trap '' XFSZ; ulimit -f 4;",
       {"-o", "old.83p"},
       "old.83p: Error writing file: File too large\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const QString command = c.shell + " exec \"$0\" \"$@\"";
    const Result r =
        Run(QStringList{"-c", command, QStringLiteral(QUORVANE_CONVERT_EXE), "p.bmp"} + c.args, {},
            "/bin/sh");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(ReadAll(Path("old.83p")), "old program");
  EXPECT_EQ(Entries(dir_.path()), (QStringList{"old.83p", "p.bmp"}));
}

// ---- Files that must not be lost -------------------------------------------------

// An output that is the same file as an input, or as the other output, is
// refused before anything is written: each file keeps its bytes.
TEST_F(ConvertTest, RefusesAnOutputThatIsAnInput) {
  Save("same.bmp", Grey(120, 80, 60));
  WriteAll(Path("p.83p"), ReadAll(Path("same.bmp")));  // a picture named like a program
  QDir(dir_.path()).mkdir("sub");
  ASSERT_TRUE(QFile::link("same.bmp", Path("link.83p")));
  ASSERT_TRUE(QFile::link("new.83p", Path("dangling.83p")));
  WriteAll(Path("config.dat"), MakeTemplate());  // a template named on the command line
  const QStringList before = Entries(dir_.path());
  const QByteArray picture = ReadAll(Path("same.bmp")), templ = ReadAll(Path("config.dat"));
  const struct {
    QStringList args;
    const char* message;
  } cases[] = {
      {{"same.bmp", "-o", "same.bmp"},
       "the output 'same.bmp' is the same file as the picture 'same.bmp'"},
      {{"same.bmp", "-o", "./sub/../same.bmp"}, "is the same file as the picture 'same.bmp'"},
      {{"same.bmp", "-o", "link.83p"}, "the output 'link.83p' is the same file as the picture"},
      {{"same.bmp", "-o", "x.83p", "--preview", "same.bmp"},
       "the preview 'same.bmp' is the same file as the picture 'same.bmp'"},
      {{"same.bmp", "-o", "new.83p", "--preview", "new.83p"},
       "the preview 'new.83p' is the same file as the output 'new.83p'"},
      {{"same.bmp", "-o", "dangling.83p", "--preview", "sub/../new.83p"},
       "the preview 'sub/../new.83p' is the same file as the output 'dangling.83p'"},
      {{"same.bmp", "-o", "config.dat", "--template", "config.dat"},
       "the output 'config.dat' is the same file as the template 'config.dat'"},
      {{"same.bmp", "-o", "config/Quorvane/config.dat"}, "is the same file as the template '"},
      {{"p.83p", "-o", "./"}, "the output './p.83p' is the same file as the picture 'p.83p'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Result r = Run(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    EXPECT_EQ(Entries(dir_.path()), before);
    EXPECT_EQ(ReadAll(Path("same.bmp")), picture);
    EXPECT_EQ(ReadAll(Path("config.dat")), templ);
    EXPECT_EQ(ReadAll(Path("config/Quorvane/config.dat")), templ);
  }
}

bool IsKind(const QString& path, mode_t kind) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

// A symbolic link stays a link: the file it leads to is written, or created
// when the link dangles.
TEST_F(ConvertTest, WritesThroughASymbolicLink) {
  Save("p.bmp", Grey(120, 80, 60));
  QDir(dir_.path()).mkdir("real");
  WriteAll(Path("real/old.83p"), "old program");
  ASSERT_TRUE(QFile::link("real/old.83p", Path("link.83p")));
  ASSERT_TRUE(QFile::link("real/new.83p", Path("dangling.83p")));
  for (const QString link : {"link.83p", "dangling.83p"}) {
    SCOPED_TRACE(link.toStdString());
    const Result r = Run({"p.bmp", "-o", link});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(IsKind(Path(link), S_IFLNK));
    EXPECT_TRUE(ChecksumHolds(ReadAll(Path(link))));
  }
  EXPECT_EQ(Entries(Path("real")), (QStringList{"new.83p", "old.83p"}));
}

// A device or a pipe is written into, never replaced by a regular file.
TEST_F(ConvertTest, WritesIntoADeviceOrAPipe) {
  Save("p.bmp", Grey(120, 80, 60));
  Result r = Run({"p.bmp", "-o", "/dev/null", "--preview", "preview.png"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(IsKind("/dev/null", S_IFCHR));
  r = Run({"p.bmp", "-o", "/dev/stdout"});  // a link into /proc/self/fd, to the test's pipe
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.startsWith("**TI83**"));

  const QString fifo = Path("pipe.83p");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QByteArray received;
  std::thread reader([&] { received = ReadAll(fifo); });
  r = Run({"p.bmp", "-o", "pipe.83p"});
  if (r.exitCode != 0) ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK));
  reader.join();
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(ChecksumHolds(received));
  EXPECT_TRUE(IsKind(fifo, S_IFIFO));
}

// Only a regular file is read as a picture: a pipe would block forever and a
// device never ends.
TEST_F(ConvertTest, RefusesAPictureThatIsNoRegularFile) {
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.bmp")).constData(), 0600), 0);
  const struct {
    QString picture, err;
  } cases[] = {
      {"pipe.bmp", "pipe.bmp: Cannot open file pipe.bmp: not a regular file\n"},
      {"/dev/zero", "/dev/zero: Cannot open file /dev/zero: not a regular file\n"},
  };
  for (const auto& c : cases) {
    const Result r = Run({c.picture, "-o", "out.83p"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_FALSE(QFile::exists(Path("out.83p")));
}

// Runs the converter through the shell on a command line of raw bytes.
Result RunBytes(const QString& folder, const QByteArray& arguments) {
  const QByteArray command =
      "cd '" + QFile::encodeName(folder) + "' && '" QUORVANE_CONVERT_EXE "' " + arguments + " 2>&1";
  Result result;
  FILE* pipe = ::popen(command.constData(), "r");
  if (pipe == nullptr) return result;
  QByteArray output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, qsizetype(n));
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = QString::fromLatin1(output);  // one char a byte, to compare bytes
  return result;
}

// File names are bytes: one that is no valid UTF-8 is read, written and
// named in messages exactly as given.
TEST_F(ConvertTest, KeepsFileNamesAsBytes) {
  Save("p.bmp", Grey(120, 80, 60));
  ASSERT_EQ(::rename(QFile::encodeName(Path("p.bmp")).constData(),
                     QFile::encodeName(dir_.path()).append("/bad\xff.bmp").constData()),
            0);
  Result r = RunBytes(dir_.path(), "'bad\xff.bmp' -o 'out\xfe\xc3.83p' --preview 'pre\xe9.png'");
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QByteArray out = QFile::encodeName(dir_.path()) + "/out\xfe\xc3.83p";
  struct stat st {};
  EXPECT_EQ(::stat(out.constData(), &st), 0);
  EXPECT_EQ(st.st_size, off_t(calcfile::kTi83.fileSize));
  EXPECT_EQ(::stat((QFile::encodeName(dir_.path()) + "/pre\xe9.png").constData(), &st), 0);

  r = RunBytes(dir_.path(), "'gone\xfe.bmp' -o x.83p");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, QString::fromLatin1("gone\xfe.bmp: Cannot open file gone\xfe.bmp\n"));
}

// Qt's own messages (here its debug logging, switched on, which tells of each
// image plugin it loads) stay out of the tool's output.
TEST_F(ConvertTest, QtMessagesStayOut) {
  Save("p.bmp", Grey(120, 80, 60));
  WriteAll(Path("text.png"), "not a picture");  // asks every image plugin
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_LOGGING_RULES", "*.debug=true");
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(dir_.path());
  process.start(QStringLiteral(QUORVANE_CONVERT_EXE), {"p.bmp", "text.png", "-o", "./"});
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 1);
  const QString err = QString::fromLocal8Bit(process.readAllStandardError());
  EXPECT_EQ(err, "text.png: The picture format is not supported\n");
  EXPECT_TRUE(QFile::exists(Path("p.83p")));
}

// ---- Template ----------------------------------------------------------------------

TEST_F(ConvertTest, MissingOrDamagedTemplate) {
  Save("p.bmp", Grey(120, 80, 60));
  WriteAll(Path("short.dat"), MakeTemplate().left(100));
  QByteArray unsigned_ = MakeTemplate();
  unsigned_[0] = '#';
  WriteAll(Path("unsigned.dat"), unsigned_);
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"absent.dat", "No such file or directory"},
               {"short.dat", "100 bytes, a program template has 6573"},
               {"unsigned.dat", "no program file signature at its start"},
               {".", "not a regular file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Run({"p.bmp", "--template", c.name, "-o", "out.83p"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QString("%1: Error in data: %2\n").arg(c.name, c.reason));
    EXPECT_FALSE(QFile::exists(Path("out.83p")));
  }
}

// Without --template: the user's folder, beside the executable, ../share/
// quorvane from it, then quorvane/ in each $XDG_DATA_DIRS folder; never the
// current folder. A copy of the executable shows the order: each step adds
// a template one place higher up.
TEST_F(ConvertTest, TemplateLookup) {
  Save("p.bmp", Grey(120, 80, 60));
  QDir root(dir_.path());
  for (const char* folder : {"inst/bin", "inst/share/quorvane", "user/Quorvane", "cwd",
                             "data1/quorvane", "data2/quorvane"})
    ASSERT_TRUE(root.mkpath(folder)) << folder;
  const QString exe = Path("inst/bin/quorvane-convert");
  ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVANE_CONVERT_EXE), exe));
  const QString picture = Path("p.bmp");
  env_.insert("XDG_CONFIG_HOME", Path("user"));
  env_.insert("XDG_DATA_DIRS", Path("data1") + ":" + Path("data2"));
  auto templateMarked = [](char mark) {
    QByteArray bytes = MakeTemplate();
    bytes[200] = mark;
    return bytes;
  };

  // A valid template in the current folder alone is not used.
  WriteAll(Path("cwd/config.dat"), templateMarked('c'));
  Result r = Run({picture, "-o", "a.83p"}, Path("cwd"), exe);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "config.dat: Error in data: not found in any data folder\n");

  const struct {
    const char* file;
    char mark;
  } steps[] = {
      {"data2/quorvane/config.dat", '2'},      {"data1/quorvane/config.dat", '1'},
      {"inst/share/quorvane/config.dat", 's'}, {"inst/bin/config.dat", 'b'},
      {"user/Quorvane/config.dat", 'u'},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.file);
    WriteAll(Path(step.file), templateMarked(step.mark));
    r = Run({picture, "-o", "out.83p", "--seed", "1"}, Path("cwd"), exe);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(ReadAll(Path("cwd/out.83p")).at(200), step.mark);
  }
}

// ---- Preview ------------------------------------------------------------------------

// A 96x64 picture taken whole maps each pixel to one level cell; five
// vertical bands give the five levels.
TEST_F(ConvertTest, PreviewShowsTheFiveGreys) {
  QImage bands(96, 64, QImage::Format_RGB32);
  auto levelOfColumn = [](int x) { return x * 5 / 96; };
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) {
      const int g = kGreyOfLevel[levelOfColumn(x)];
      bands.setPixel(x, y, qRgb(g, g, g));
    }
  Save("bands.bmp", bands);
  const Result r = Run({"bands.bmp", "--entire", "--preview", "bands.png", "-o", "bands.83p"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

  const QImage preview(Path("bands.png"));
  ASSERT_EQ(preview.size(), QSize(192, 128));
  std::set<QRgb> seen;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 192; ++x) {
      const int level = levelOfColumn(x / 2);
      const int g = calcfile::kGreyPalette[level];
      ASSERT_EQ(preview.pixel(x, y), qRgb(g, g, g)) << x << "," << y;
      seen.insert(preview.pixel(x, y));
    }
  EXPECT_EQ(seen.size(), 5u);
}

// The default region is the calculator screen: a 96x64 picture of one-pixel
// stripes, with a last row and a last column of greys of their own, maps
// pixel for pixel.
TEST_F(ConvertTest, DefaultRegionMapsAScreenSizedPictureOneToOne) {
  auto level = [](int x, int y) { return x == 95 ? 1 : y == 63 ? 2 : x % 2 == 0 ? 4 : 0; };
  QImage stripes(96, 64, QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) {
      const int g = kGreyOfLevel[level(x, y)];
      stripes.setPixel(x, y, qRgb(g, g, g));
    }
  Save("stripes.bmp", stripes);
  const Result r = Run({"stripes.bmp", "--preview", "stripes.png", "-o", "stripes.83p"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

  const QImage preview(Path("stripes.png"));
  ASSERT_EQ(preview.size(), QSize(192, 128));
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 192; ++x) {
      const int g = calcfile::kGreyPalette[level(x / 2, y / 2)];
      ASSERT_EQ(preview.pixel(x, y), qRgb(g, g, g)) << x << "," << y;
    }
}

// ---- Same results as the core's own pipeline ----------------------------------------

// Noise in every grey range, so the random planes matter.
QImage Noise(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, random() & 0xFFFFFF);
  return image;
}

TEST_F(ConvertTest, SameSeedSameFile) {
  Save("noise.bmp", Noise(150, 100, 1));
  ASSERT_EQ(Run({"noise.bmp", "--seed", "99", "-o", "a.83p"}).exitCode, 0);
  ASSERT_EQ(Run({"noise.bmp", "--seed", "99", "-o", "b.83p"}).exitCode, 0);
  ASSERT_EQ(Run({"noise.bmp", "--seed", "100", "-o", "c.83p"}).exitCode, 0);
  EXPECT_EQ(ReadAll(Path("a.83p")), ReadAll(Path("b.83p")));
  EXPECT_NE(ReadAll(Path("a.83p")), ReadAll(Path("c.83p")));
}

// The core's pipeline, which the desktop tool's save takes too, on the whole
// decoded picture and the region.
QByteArray CorePipeline(const QString& path, const QRect& region, const int thresholds[4],
                        std::uint32_t seed, const calcfile::ProgramSettings& settings) {
  const calcfile::Result<QImage> loaded = picture::LoadPicture(path, picture::Format::AnyReadable);
  EXPECT_TRUE(loaded);
  const QImage image = loaded ? *loaded : QImage();
  const QRect part = region.isNull() ? image.rect() : region;
  calcfile::ProgramTemplate tpl;
  const QByteArray bytes = MakeTemplate();
  EXPECT_TRUE(calcfile::LoadTemplateBytes(calcfile::kTi83,
                                          reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                          std::size_t(bytes.size()), tpl));
  calcfile::LevelGrid levels;
  calcfile::PlaneSet planes;
  EXPECT_TRUE(calcfile::MakeProgram(
      {image.constBits(), image.width(), image.height(), std::size_t(image.bytesPerLine())},
      {part.x(), part.y(), part.width(), part.height()}, thresholds, settings, seed, tpl, levels,
      planes));
  return QByteArray(reinterpret_cast<const char*>(tpl.bytes), int(calcfile::kTi83.fileSize));
}

TEST_F(ConvertTest, SameFileAsTheCorePipeline) {
  Save("noise.bmp", Noise(320, 240, 2));
  // Half-transparent noise: the converter must flatten it over white too.
  QImage alpha = Noise(130, 90, 3).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < alpha.height(); ++y)
    for (int x = 0; x < alpha.width(); ++x)
      alpha.setPixel(x, y, (alpha.pixel(x, y) & 0xFFFFFF) | uint((x * 2) & 0xFF) << 24);
  Save("alpha.png", alpha);

  calcfile::ProgramSettings keyClear;
  keyClear.name = "EQ1";
  keyClear.endByTime = false;
  keyClear.keyEnter = false;
  calcfile::ProgramSettings timed;
  timed.seconds = 33;
  const int custom[4] = {100, 250, 400, 700};
  const int* defaults = calcfile::kDefaultThresholds;

  const struct {
    QStringList args;
    QString picture;
    QRect region;  // null: entire
    const int* thresholds;
    std::uint32_t seed;
    calcfile::ProgramSettings settings;
  } cases[] = {
      {{"--region", "17,23,150,100", "--thresholds", "100,250,400,700", "--key", "clear", "--name",
        "eq1", "--seed", "4242"},
       "noise.bmp",
       QRect(17, 23, 150, 100),
       custom,
       4242,
       keyClear},
      {{"--seed", "1"}, "noise.bmp", QRect(0, 0, 96, 64), defaults, 1, {}},
      {{"--entire", "--seconds", "33", "--seed", "5"}, "noise.bmp", {}, defaults, 5, timed},
      {{"--entire", "--seconds", "33", "--seed", "6"}, "alpha.png", {}, defaults, 6, timed},
      {{"--region", "1,2,100,70", "--seconds", "33", "--seed", "6"},
       "alpha.png",
       QRect(1, 2, 100, 70),
       defaults,
       6,
       timed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const Result r = Run(c.args + QStringList{c.picture, "-o", "out.83p"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(ReadAll(Path("out.83p")),
              CorePipeline(Path(c.picture), c.region, c.thresholds, c.seed, c.settings));
    // Dithered, the region's exact light, read by the converter's own BMP
    // reader or by Qt, gives what the core makes of the decoded picture.
    calcfile::ProgramSettings dithered = c.settings;
    dithered.grading = calcfile::Grading::Dithered;
    const Result d = Run(c.args + QStringList{"--dither", c.picture, "-o", "dithered.83p"});
    ASSERT_EQ(d.exitCode, 0) << d.err.toStdString();
    EXPECT_EQ(ReadAll(Path("dithered.83p")),
              CorePipeline(Path(c.picture), c.region, c.thresholds, c.seed, dithered));
    EXPECT_NE(ReadAll(Path("dithered.83p")), ReadAll(Path("out.83p")));
  }
}

// With --dither the thresholds shape the tone: higher bars darken it.
TEST_F(ConvertTest, ThresholdsShapeTheDitheredTone) {
  QImage ramp(192, 128, QImage::Format_RGB32);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 192; ++x) ramp.setPixel(x, y, qRgb(x * 255 / 191, x * 255 / 191, 128));
  Save("ramp.bmp", ramp);
  auto darkPixels = [&](const QStringList& extra) {
    const Result r = Run(
        QStringList{"ramp.bmp", "--entire", "--dither", "--seed", "3", "-o", "ramp.83p"} + extra);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Set bits over the four planes: the dark time of the whole screen.
    int set = 0;
    for (const char c : PictureText(ReadAll(Path("ramp.83p"))))
      set += __builtin_popcount(unsigned(QByteArray(1, c).toInt(nullptr, 16)));
    return set;
  };
  const int faithful = darkPixels({});
  EXPECT_EQ(darkPixels({"--thresholds", "150,300,450,600"}), faithful);
  EXPECT_GT(darkPixels({"--thresholds", "250,400,550,700"}), faithful);
  EXPECT_LT(darkPixels({"--thresholds", "50,200,350,500"}), faithful);
}

TEST_F(ConvertTest, PreviewShowsTheDitheredLevels) {
  Save("noise.bmp", Noise(200, 150, 9));
  const Result r = Run({"noise.bmp", "--entire", "--dither", "--seed", "2", "--preview",
                        "noise.png", "-o", "noise.83p"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const calcfile::Result<QImage> loaded =
      picture::LoadPicture(Path("noise.bmp"), picture::Format::AnyReadable);
  ASSERT_TRUE(loaded);
  const QImage& image = *loaded;
  calcfile::LightGrid light;
  calcfile::AverageLight(image.constBits(), image.width(), image.height(),
                         std::size_t(image.bytesPerLine()), light);
  calcfile::LevelGrid levels;
  ASSERT_TRUE(calcfile::GradeDithered(light, calcfile::kDefaultThresholds, levels));
  const QImage preview(Path("noise.png"));
  ASSERT_EQ(preview.size(), QSize(192, 128));
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 192; ++x) {
      const int g = calcfile::kGreyPalette[levels[y / 2][x / 2]];
      ASSERT_EQ(preview.pixel(x, y), qRgb(g, g, g)) << x << "," << y;
    }
}

// Every file of the BMP corpus, converted in one batch, gives the file the
// desktop tool's decoder and the core give, or is refused by both. Plain BMPs
// go through the converter's own reader, the rest through Qt.
TEST_F(ConvertTest, CorpusSameAsTheCorePipeline) {
  // Qt's reader leaves some pixels of these files unset (RLE data that ends
  // early or skips pixels, a short OS/2 palette), so no two decodes need
  // agree; both sides go through Qt for them.
  const QStringList kUndefinedUnderQt = {"pal4rlecut.bmp", "pal4rletrns.bmp", "pal8os2sp.bmp",
                                         "pal8rlecut.bmp", "pal8rletrns.bmp", "badrle.bmp",
                                         "badrle4.bmp",    "badrle4bis.bmp",  "badrle4ter.bmp",
                                         "badrlebis.bmp",  "badrleter.bmp"};
  const QString suite = corpus::Dir();
  if (!corpus::Present()) GTEST_SKIP() << corpus::MissingLine().toStdString();
  // The bands sample the capture; the dithered grading reads every pixel.
  for (const bool dither : {false, true})
    for (const char* folder : {"g", "q", "b"}) {
      SCOPED_TRACE(folder);
      SCOPED_TRACE(dither ? "dithered" : "bands");
      calcfile::ProgramSettings settings;
      if (dither) settings.grading = calcfile::Grading::Dithered;
      const QString in = suite + "/" + folder + "/";
      const QString out = Path(QStringLiteral("out-%1%2/").arg(folder).arg(dither ? "-d" : ""));
      ASSERT_TRUE(QDir().mkpath(out));
      QStringList args = {"--entire", "--seed", "3", "-o", out};
      if (dither) args << "--dither";
      const QStringList names = QDir(in).entryList({"*.bmp"}, QDir::Files, QDir::Name);
      ASSERT_FALSE(names.isEmpty());
      for (const QString& name : names) args << in + name;
      const Result r = Run(args);
      int written = 0;
      for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const calcfile::Result<QImage> loaded =
            picture::LoadPicture(in + name, picture::Format::AnyReadable);
        const QImage image = loaded ? *loaded : QImage();
        const bool accepted = loaded && image.width() >= picture::kMinWidth &&
                              image.height() >= picture::kMinHeight &&
                              image.width() <= picture::kMaxWidth &&
                              image.height() <= picture::kMaxHeight;
        const QString file = out + QFileInfo(name).completeBaseName() + ".83p";
        ASSERT_EQ(QFile::exists(file), accepted) << r.err.toStdString();
        if (!accepted) {
          EXPECT_TRUE(r.err.contains(in + name + ": ")) << r.err.toStdString();
          continue;
        }
        ++written;
        if (kUndefinedUnderQt.contains(name)) continue;
        EXPECT_TRUE(ReadAll(file) ==
                    CorePipeline(in + name, QRect(), calcfile::kDefaultThresholds, 3, settings))
            << "differs from the core pipeline";
      }
      EXPECT_EQ(r.exitCode, written == names.size() ? 0 : 1);
    }
}

// Pictures the converter's own reader leaves to Qt are converted all the
// same: other formats, and BMP layouts it does not cover.
TEST_F(ConvertTest, OtherFormatsGoToQt) {
  const QImage noise = Noise(140, 90, 4);
  Save("n.png", noise);
  Save("n.jpg", noise);
  ASSERT_TRUE(noise.convertToFormat(QImage::Format_RGB16).save(Path("n16.bmp")) ||
              noise.save(Path("n16.bmp")));
  Save("n.ppm", noise);
  for (const QString name : {"n.png", "n.jpg", "n16.bmp", "n.ppm"}) {
    SCOPED_TRACE(name.toStdString());
    const Result r = Run({name, "--entire", "--seed", "8", "-o", "out.83p"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(ReadAll(Path("out.83p")) ==
                CorePipeline(Path(name), QRect(), calcfile::kDefaultThresholds, 8, {}))
        << "differs from the core pipeline";
    calcfile::ProgramSettings dithered;
    dithered.grading = calcfile::Grading::Dithered;
    const Result d = Run({name, "--entire", "--dither", "--seed", "8", "-o", "dithered.83p"});
    ASSERT_EQ(d.exitCode, 0) << d.err.toStdString();
    EXPECT_TRUE(ReadAll(Path("dithered.83p")) ==
                CorePipeline(Path(name), QRect(), calcfile::kDefaultThresholds, 8, dithered))
        << "dithered, differs from the core pipeline";
  }
}

// Without its Qt module beside it, the converter still reads plain BMPs and
// says clearly why it cannot read anything else, writing nothing for it.
TEST_F(ConvertTest, MissingQtModuleIsNamed) {
  QDir root(dir_.path());
  ASSERT_TRUE(root.mkpath("alone/bin"));
  const QString exe = Path("alone/bin/quorvane-convert");
  ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVANE_CONVERT_EXE), exe));
  Save("p.bmp", Noise(120, 80, 5));
  Save("p.png", Noise(120, 80, 5));
  Result r = Run({"p.bmp", "--seed", "1", "-o", "bmp.83p"}, {}, exe);
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  r = Run({"p.png", "--seed", "1", "-o", "png.83p"}, {}, exe);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.startsWith("p.png: cannot load the picture decoder ")) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(Path("png.83p")));
}

// Without --seed the planes are seeded with the clock in whole seconds.
TEST_F(ConvertTest, DefaultSeedIsTheClock) {
  Save("noise.bmp", Noise(150, 100, 4));
  const auto before = std::uint32_t(std::time(nullptr));
  ASSERT_EQ(Run({"noise.bmp", "-o", "out.83p"}).exitCode, 0);
  const auto after = std::uint32_t(std::time(nullptr));
  const QByteArray file = ReadAll(Path("out.83p"));
  bool matched = false;
  for (std::uint32_t seed = before; seed <= after && !matched; ++seed)
    matched = file == CorePipeline(Path("noise.bmp"), QRect(0, 0, 96, 64),
                                   calcfile::kDefaultThresholds, seed, {});
  EXPECT_TRUE(matched);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // for QProcess
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// Loading the template and writing program files.
#include "fileio/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "calcfile/calcfile.h"
#include "tests/calcfile/test_support.h"

namespace calcfile {
namespace {

using fileio::FileBatch;
using fileio::LoadTemplate;
using fileio::WriteFileAtomically;

using testing::ReadFileBytes;
using testing::ScratchDir;
using testing::WriteFileBytes;

// The file image of a valid TI-83 template, exactly kTi83.fileSize (6573) bytes, as a copy that a
// test can damage or hand to the writer. The braces call the vector's range constructor, since
// pointers cannot be taken as byte values.
std::vector<std::uint8_t> GoodTemplateBytes() {
  const ProgramTemplate tpl = testing::MakeTemplate(kTi83);
  return {tpl.bytes, tpl.bytes + kTi83.fileSize};
}

// A template already in use, so that a refused load can be seen to leave it.
ProgramTemplate InUse() {
  // Just the first fileSize bytes are filled, so comparisons with this template must stop there
  // too. The flag 0x42 differs from the 'C' (0x43) that the loading tests put in their files, so a
  // flag taken over by mistake shows.
  ProgramTemplate tpl;
  std::memset(tpl.bytes, 0x77, kTi83.fileSize);
  tpl.templateKeyFlag = 0x42;
  return tpl;
}

// ---- Template ----------------------------------------------------------------------

struct BadTemplateCase {
  const char* what;
  // Bytes of the file, or nothing to leave the file missing.
  std::vector<std::uint8_t> (*bytes)();
  const char* reason;  // why it is refused; "<size>" stands for the template's size
};

// Has GoogleTest name the failing row by its description; without it the row would be printed as
// raw bytes.
void PrintTo(const BadTemplateCase& c, std::ostream* os) {
  *os << c.what;
}

class RefusedTemplate : public ::testing::TestWithParam<BadTemplateCase> {};

// Runs one row: writes the faulty file, loads it over a template already in use, then checks the
// reason word for word and that both the bytes and the key flag are unchanged.
TEST_P(RefusedTemplate, LeavesTheTemplateAsItWas) {
  ScratchDir dir;
  const std::string path = dir.file("config.dat");
  if (GetParam().bytes != nullptr) WriteFileBytes(path, GetParam().bytes());
  ProgramTemplate tpl = InUse();
  const Status loaded = LoadTemplate(path, kTi83, tpl);
  ASSERT_FALSE(loaded) << GetParam().what;
  std::string reason = GetParam().reason;
  // The 6 is the length of "<size>". The row for 100 bytes thus expects "100 bytes, a program
  // template has 6573"; reasons without the mark are compared as they stand.
  if (const std::size_t at = reason.find("<size>"); at != std::string::npos)
    reason.replace(at, 6, std::to_string(kTi83.fileSize));
  EXPECT_EQ(loaded.reason(), reason);
  const ProgramTemplate untouched = InUse();
  EXPECT_EQ(std::memcmp(tpl.bytes, untouched.bytes, kTi83.fileSize), 0);
  EXPECT_EQ(tpl.templateKeyFlag, untouched.templateKeyFlag);
}

// Cuts the good template or pads it with the character '0'. What remains of the start is still
// valid, so in the non-empty rows the size is the one fault.
std::vector<std::uint8_t> Resized(std::size_t size) {
  std::vector<std::uint8_t> bytes = GoodTemplateBytes();
  bytes.resize(size, '0');
  return bytes;
}

// The lambdas capture nothing, which lets them convert to the plain function pointer in
// BadTemplateCase. The literal sizes 6572 and 6574 are kTi83.fileSize less and plus one and must
// follow it if it changes.
INSTANTIATE_TEST_SUITE_P(
    Faults, RefusedTemplate,
    ::testing::Values(BadTemplateCase{"missing", nullptr, "No such file or directory"},
                      BadTemplateCase{"empty", [] { return std::vector<std::uint8_t>{}; },
                                      "0 bytes, a program template has <size>"},
                      BadTemplateCase{"100 bytes", [] { return Resized(100); },
                                      "100 bytes, a program template has <size>"},
                      BadTemplateCase{"one byte short", [] { return Resized(kTi83.fileSize - 1); },
                                      "6572 bytes, a program template has <size>"},
                      BadTemplateCase{"one byte long", [] { return Resized(kTi83.fileSize + 1); },
                                      "6574 bytes, a program template has <size>"},
                      BadTemplateCase{"10000 bytes", [] { return Resized(10000); },
                                      "10000 bytes, a program template has <size>"},
                      BadTemplateCase{"another calculator's signature",
                                      [] {
                                        // The size stays right, so the load gets past the size
                                        // check and has to fail on the signature. Index 5 is the
                                        // '3' of "**TI83**", counted from 0.
                                        auto b = GoodTemplateBytes();
                                        b[5] = '2';  // "**TI82**"
                                        return b;
                                      },
                                      "no program file signature at its start"},
                      BadTemplateCase{"line end translated in the signature",
                                      [] {
                                        // The eight characters of text are intact here; the damage
                                        // is in the three bytes after them, at 8 to 10, so a check
                                        // of the text alone would let this file through.
                                        auto b = GoodTemplateBytes();
                                        b[9] = 0x0D;  // 1A 0D 00 instead of 1A 0A 00
                                        return b;
                                      },
                                      "no program file signature at its start"}));

TEST(LoadTemplate, RefusesAFolder) {
  ScratchDir dir;
  ProgramTemplate tpl = InUse();
  // A folder exists and can be opened for reading on Linux, so it needs a refusal of its own, with
  // a reason that is not a system error text.
  const Status loaded = LoadTemplate(dir.path().string(), kTi83, tpl);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.reason(), "not a regular file");
  EXPECT_EQ(tpl.bytes[0], 0x77);
}

TEST(LoadTemplate, AcceptsAGoodFileAndKeepsItsKeyFlag) {
  ScratchDir dir;
  std::vector<std::uint8_t> bytes = GoodTemplateBytes();
  bytes[kTi83.keyFlagOffset] = 'C';
  bytes[kTi83.checksumOffset()] ^= 0xFF;  // a wrong checksum is redone by every save
  const std::string path = dir.file("config.dat");
  WriteFileBytes(path, bytes);
  ProgramTemplate tpl = InUse();
  ASSERT_TRUE(LoadTemplate(path, kTi83, tpl));
  // The load takes the bytes as they are: the flipped checksum byte is on both sides of this
  // comparison, so a load that repaired it would fail here.
  EXPECT_EQ(std::memcmp(tpl.bytes, bytes.data(), kTi83.fileSize), 0);
  EXPECT_EQ(tpl.templateKeyFlag, 'C');
}

// The in-memory load must refuse a wrong size and a null pointer, even one that comes with the
// right size, and leave the template alone both times before it accepts the same bytes at full
// length.
TEST(LoadTemplateBytes, ChecksLikeTheFileLoad) {
  std::vector<std::uint8_t> good = GoodTemplateBytes();
  good[kTi83.keyFlagOffset] = 'C';
  EXPECT_TRUE(IsValidTemplate(kTi83, good.data(), good.size()));
  ProgramTemplate tpl = InUse();
  EXPECT_FALSE(LoadTemplateBytes(kTi83, good.data(), good.size() - 1, tpl));
  EXPECT_FALSE(LoadTemplateBytes(kTi83, nullptr, kTi83.fileSize, tpl));
  EXPECT_EQ(tpl.bytes[0], 0x77);
  ASSERT_TRUE(LoadTemplateBytes(kTi83, good.data(), good.size(), tpl));
  EXPECT_EQ(std::memcmp(tpl.bytes, good.data(), kTi83.fileSize), 0);
  EXPECT_EQ(tpl.templateKeyFlag, 'C');
}

// ---- Writing ---------------------------------------------------------------------

const std::vector<std::uint8_t> kOld = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e', '\n'};

TEST(WriteFileAtomically, CreatesANewFile) {
  ScratchDir dir;
  const std::vector<std::uint8_t> data = GoodTemplateBytes();
  const std::string path = dir.file("PIC.83p");
  ASSERT_TRUE(WriteFileAtomically(path, data.data(), data.size()));
  EXPECT_EQ(ReadFileBytes(path), data);
  // The listing has the target and nothing else, so a temporary file left beside it would fail the
  // test.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"PIC.83p"});
}

TEST(WriteFileAtomically, ReplacesAnExistingFileAndKeepsItsPermissions) {
  ScratchDir dir;
  const std::string path = dir.file("PIC.83p");
  WriteFileBytes(path, kOld);
  // With the common umask of 022 a newly created file gets 0644, so finding 0640 afterwards shows
  // that the mode was carried over from the old file.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const std::vector<std::uint8_t> data = GoodTemplateBytes();
  ASSERT_TRUE(WriteFileAtomically(path, data.data(), data.size()));
  EXPECT_EQ(ReadFileBytes(path), data);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // st_mode also holds the file type; the mask 07777 keeps the permission bits along with
  // set-user-ID, set-group-ID and sticky.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"PIC.83p"});
}

// The current folder belongs to the whole process, so the result is kept in a variable and checked
// after the old folder is back. An assertion that returned earlier would leave later tests running
// in the scratch folder.
TEST(WriteFileAtomically, WritesIntoTheCurrentFolderForABareName) {
  ScratchDir dir;
  // Given a null buffer, glibc's getcwd allocates one of the right size, which the caller has to
  // free.
  char* previous = ::getcwd(nullptr, 0);
  ASSERT_NE(previous, nullptr);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  const std::vector<std::uint8_t> data = GoodTemplateBytes();
  const bool ok = WriteFileAtomically("BARE.83p", data.data(), data.size()).ok();
  EXPECT_EQ(::chdir(previous), 0);
  std::free(previous);
  EXPECT_TRUE(ok);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"BARE.83p"});
}

TEST(WriteFileAtomically, HandlesALongFileName) {
  ScratchDir dir;
  // 240 + 4 = 244 characters, close under the usual limit of 255 for one name. A temporary name
  // made by adding more than 11 characters to the target's would be too long to create.
  const std::string name = std::string(240, 'P') + ".83p";
  const std::vector<std::uint8_t> data = GoodTemplateBytes();
  ASSERT_TRUE(WriteFileAtomically(dir.file(name), data.data(), data.size()));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
}

// Targets that cannot be written, even by root: the folder is a regular file,
// is missing, or lies in /proc; or the target is a folder.
TEST(WriteFileAtomically, FailsWhereNoFileCanBeCreated) {
  ScratchDir dir;
  WriteFileBytes(dir.file("plain"), kOld);
  std::filesystem::create_directory(dir.path() / "folder");
  const std::string targets[] = {dir.file("plain/PIC.83p"), dir.file("missing/PIC.83p"),
                                 "/proc/quorvane-test.83p", dir.file("folder"), ""};
  const std::vector<std::uint8_t> data = GoodTemplateBytes();
  for (const std::string& target : targets)
    EXPECT_FALSE(WriteFileAtomically(target, data.data(), data.size())) << target;
  // Failed writes must leave no trace: no new entry in the scratch folder, the plain file
  // unchanged, and nothing inside the folder that was itself a target.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"folder", "plain"}));
  EXPECT_EQ(ReadFileBytes(dir.file("plain")), kOld);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "folder"));
}

// A disk that fills up part-way: a child process may only write files up to
// 1000 bytes (RLIMIT_FSIZE), so the write of 6573 bytes stops short. The
// existing file must survive whole and no temporary file may stay behind.
TEST(WriteFileAtomically, FailureMidWriteLeavesTheOldFileIntact) {
  ScratchDir dir;
  const std::string path = dir.file("PIC.83p");
  WriteFileBytes(path, kOld);
  const std::vector<std::uint8_t> data = GoodTemplateBytes();

  // The size limit applies to a whole process and, once the hard limit is lowered, an ordinary
  // process cannot raise it again, so it is set in a child and the test process keeps its own.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // report EFBIG instead of ending the process
    const rlimit limit{1000, 1000};
    // _exit ends the child without running destructors or exit handlers, so this copy of the test
    // neither cleans up the parent's scratch folder nor reports results of its own.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    // The child can report through its exit code alone: 0 for a failure with the text of EFBIG, 1
    // for a claimed success, 2 for a limit that could not be set, 3 for another reason.
    const Status written = WriteFileAtomically(path, data.data(), data.size());
    ::_exit(written ? 1 : written.reason() == std::strerror(EFBIG) ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // False if a signal ended the child, in which case there is no exit code to read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: the short write was reported as success, 3: without its reason";
  EXPECT_EQ(ReadFileBytes(path), kOld);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"PIC.83p"});
}

// ---- Batches ---------------------------------------------------------------------

// Distinct contents for the files of a batch.
std::vector<std::uint8_t> Numbered(int n) {
  std::vector<std::uint8_t> data = GoodTemplateBytes();
  // One byte differs, 'A' for 0 up to 'C' for 2, and the size is the same, so contents swapped
  // between targets show up in a full comparison.
  data[kNameOffset] = std::uint8_t('A' + n);
  return data;
}

// Nothing appears before the commit; after it every file is in place, an old
// file replaced, and no temporary file is left.
TEST(FileBatch, FilesAppearOnlyAtTheCommit) {
  ScratchDir dir;
  WriteFileBytes(dir.file("B.83p"), kOld);
  FileBatch batch;
  for (int n = 0; n < 3; ++n) {
    const std::vector<std::uint8_t> data = Numbered(n);
    // The targets are A.83p, B.83p and C.83p; B.83p already exists, so one commit covers both
    // creating and replacing.
    ASSERT_TRUE(
        batch.Stage(dir.file(std::string(1, char('A' + n)) + ".83p"), data.data(), data.size()));
  }
  EXPECT_EQ(batch.StagedCount(), 3u);
  EXPECT_EQ(ReadFileBytes(dir.file("B.83p")), kOld);
  EXPECT_EQ(dir.entries().size(), 4u);  // B.83p and three temporary files

  // Commit returns the files it could not put in place, so an empty list is success. It also
  // empties the batch, as the count of 0 shows.
  EXPECT_TRUE(batch.Commit().empty());
  EXPECT_EQ(batch.StagedCount(), 0u);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"A.83p", "B.83p", "C.83p"}));
  for (int n = 0; n < 3; ++n)
    EXPECT_EQ(ReadFileBytes(dir.file(std::string(1, char('A' + n)) + ".83p")), Numbered(n));
}

// One file alone takes the same path as many.
TEST(FileBatch, OneFileAlone) {
  ScratchDir dir;
  FileBatch batch;
  const std::vector<std::uint8_t> data = Numbered(0);
  ASSERT_TRUE(batch.Stage(dir.file("ONE.83p"), data.data(), data.size()));
  EXPECT_TRUE(batch.Commit().empty());
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"ONE.83p"});
  EXPECT_EQ(ReadFileBytes(dir.file("ONE.83p")), data);
}

// A target that cannot be staged is refused at once; one that cannot be
// renamed into place (a folder made there meanwhile) is reported by the
// commit. The others still arrive, and no temporary file stays behind.
TEST(FileBatch, ReportsTheFilesThatCannotBePutInPlace) {
  ScratchDir dir;
  const std::vector<std::uint8_t> data = Numbered(1);
  FileBatch batch;
  // The missing folder is noticed while staging, before a commit. The refusal does not spoil the
  // batch: the next two files are staged in it and good.83p is committed.
  const Status staged = batch.Stage(dir.file("missing/X.83p"), data.data(), data.size());
  ASSERT_FALSE(staged);
  EXPECT_EQ(staged.reason(), std::strerror(ENOENT));
  ASSERT_TRUE(batch.Stage(dir.file("good.83p"), data.data(), data.size()));
  ASSERT_TRUE(batch.Stage(dir.file("taken.83p"), data.data(), data.size()));
  // Made after staging, so that Stage has already succeeded for this path. Renaming a regular file
  // over a directory fails with EISDIR, and that reason has to come back from Commit.
  std::filesystem::create_directories(dir.path() / "taken.83p" / "inside");
  const std::vector<FileBatch::Failure> failed = batch.Commit();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].path, dir.file("taken.83p"));
  EXPECT_EQ(failed[0].reason, std::strerror(EISDIR));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"good.83p", "taken.83p"}));
  EXPECT_EQ(ReadFileBytes(dir.file("good.83p")), data);
}

// A batch given up before its commit leaves the targets as they were.
TEST(FileBatch, UncommittedBatchLeavesNothing) {
  ScratchDir dir;
  WriteFileBytes(dir.file("OLD.83p"), kOld);
  {
    // The batch goes out of scope without a commit, so its destructor has to remove both temporary
    // files: the one meant to replace OLD.83p and the one for a target that does not exist yet.
    FileBatch batch;
    const std::vector<std::uint8_t> data = Numbered(2);
    ASSERT_TRUE(batch.Stage(dir.file("OLD.83p"), data.data(), data.size()));
    ASSERT_TRUE(batch.Stage(dir.file("NEW.83p"), data.data(), data.size()));
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"OLD.83p"});
  EXPECT_EQ(ReadFileBytes(dir.file("OLD.83p")), kOld);
}

// ---- Links, devices, pipes and the reason for a failure -------------------------

namespace fs = std::filesystem;

// Names in a folder, hidden ones included, sorted.
std::vector<std::string> ScratchEntries(const fs::path& folder) {
  std::vector<std::string> names;
  // The iterator leaves out "." and ".." but promises no order, hence the sort before lists are
  // compared. The path turns into a std::string implicitly, which works on POSIX systems.
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Uses lstat, which looks at the link itself; stat would follow it and report the file behind it.
// A path that does not exist gives false.
bool IsSymlink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The link stays a link; the file it leads to gets the bytes, and the only
// new entry is that file (no temporary file is left beside either).
TEST(WriteFileAtomically, WritesThroughASymbolicLink) {
  ScratchDir dir;
  fs::create_directory(dir.path() / "real");
  WriteFileBytes(dir.file("real/PIC.83p"), kOld);
  // A relative link is resolved from the folder the link is in, not from the current folder.
  // Through chain.83p the writer has two links to follow before it reaches real/PIC.83p.
  fs::create_symlink("real/PIC.83p", dir.path() / "link.83p");
  fs::create_symlink("link.83p", dir.path() / "chain.83p");
  const std::vector<std::uint8_t> data = GoodTemplateBytes();

  for (const char* name : {"link.83p", "chain.83p"}) {
    SCOPED_TRACE(name);
    // Puts the old contents back before each pass; otherwise the second could pass on what the
    // first one wrote.
    WriteFileBytes(dir.file("real/PIC.83p"), kOld);
    ASSERT_TRUE(WriteFileAtomically(dir.file(name), data.data(), data.size()));
    EXPECT_TRUE(IsSymlink(dir.file(name)));
    EXPECT_EQ(ReadFileBytes(dir.file("real/PIC.83p")), data);
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"chain.83p", "link.83p", "real"}));
  // The real file's folder is listed as well, since a temporary file for it could have been left
  // there instead of beside the link.
  EXPECT_EQ(ScratchEntries(dir.path() / "real"), std::vector<std::string>{"PIC.83p"});
}

TEST(WriteFileAtomically, ADanglingLinkCreatesItsTarget) {
  ScratchDir dir;
  fs::create_symlink(dir.file("made.83p"), dir.path() / "link.83p");  // absolute
  const std::vector<std::uint8_t> data = GoodTemplateBytes();
  // The link exists while the file it names does not, so the writer has to take the path from the
  // link and create the file there, keeping the link.
  ASSERT_TRUE(WriteFileAtomically(dir.file("link.83p"), data.data(), data.size()));
  EXPECT_TRUE(IsSymlink(dir.file("link.83p")));
  EXPECT_EQ(ReadFileBytes(dir.file("made.83p")), data);
}

TEST(WriteFileAtomically, ALinkLoopFailsWithItsReason) {
  ScratchDir dir;
  // a leads to b and b back to a, so following them never reaches a file. The writer has to give
  // up with ELOOP rather than replace a link with a regular file.
  fs::create_symlink("b", dir.path() / "a");
  fs::create_symlink("a", dir.path() / "b");
  const std::vector<std::uint8_t> data = GoodTemplateBytes();
  const Status written = WriteFileAtomically(dir.file("a"), data.data(), data.size());
  ASSERT_FALSE(written);
  EXPECT_EQ(written.reason(), std::strerror(ELOOP));
  EXPECT_TRUE(IsSymlink(dir.file("a")));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a", "b"}));
}

// Uses lstat so that a symbolic link to a device does not count as the device itself.
bool IsCharDevice(const char* path) {
  struct stat st {};
  return ::lstat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

// A device is written, never replaced by a regular file.
TEST(WriteFileAtomically, WritesToADeviceDirectly) {
  const std::vector<std::uint8_t> data = GoodTemplateBytes();
  const Status toNull = WriteFileAtomically("/dev/null", data.data(), data.size());
  EXPECT_TRUE(toNull) << (toNull ? "" : toNull.reason());
  EXPECT_TRUE(IsCharDevice("/dev/null"));
  // On Linux /dev/full can be opened but fails writes with ENOSPC, so this checks that an error
  // from writing, not just from opening, reaches the caller.
  const Status toFull = WriteFileAtomically("/dev/full", data.data(), data.size());
  ASSERT_FALSE(toFull);
  EXPECT_EQ(toFull.reason(), std::strerror(ENOSPC));
  EXPECT_TRUE(IsCharDevice("/dev/full"));
}

// /dev/stdout and the like lead through /proc/self/fd, whose links name no
// path: the open pipe behind one is written into.
TEST(WriteFileAtomically, WritesIntoAnOpenPipeByItsFdLink) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // One thread writes first and reads afterwards. The 6573 bytes are well under Linux's default
  // pipe capacity of 64 KiB; contents larger than the capacity would block the write for good.
  const std::vector<std::uint8_t> data = GoodTemplateBytes();  // fits in the pipe's buffer
  const Status written =
      WriteFileAtomically("/proc/self/fd/" + std::to_string(ends[1]), data.data(), data.size());
  ::close(ends[1]);
  // One byte more than expected, so that surplus output is read too and makes the comparison fail
  // instead of going unnoticed.
  std::vector<std::uint8_t> received(data.size() + 1);
  std::size_t got = 0;
  // read returns 0 once every write end is closed, so the loop depends on the test having closed
  // its own and on the writer leaving no descriptor open.
  for (ssize_t n; (n = ::read(ends[0], received.data() + got, received.size() - got)) > 0;)
    got += std::size_t(n);
  ::close(ends[0]);
  received.resize(got);
  EXPECT_TRUE(written) << (written ? "" : written.reason());
  EXPECT_EQ(received, data);
}

TEST(WriteFileAtomically, WritesIntoAFifo) {
  ScratchDir dir;
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::uint8_t> received;
  // Opening a FIFO to read blocks until someone opens it to write, and the other way round, so the
  // two sides need separate threads.
  std::thread reader([&] { received = ReadFileBytes(fifo); });
  const std::vector<std::uint8_t> data = GoodTemplateBytes();
  // The result is held back until the reader has been joined: a fatal assertion here would destroy
  // a joinable std::thread, which ends the whole program.
  const bool ok = WriteFileAtomically(fifo, data.data(), data.size()).ok();
  // Opening and closing the write end gives a reader that is waiting in its open an immediate end
  // of file; O_NONBLOCK keeps this call from blocking in turn.
  if (!ok) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets the reader go
  // received belongs to the reader thread until this returns; comparing it sooner would be a data
  // race.
  reader.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(received, data);
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"pipe"});
}

// Each failure names its cause in the system's words.
TEST(WriteFileAtomically, SaysWhyAWriteFailed) {
  ScratchDir dir;
  WriteFileBytes(dir.file("plain"), kOld);
  fs::create_directory(dir.path() / "folder");
  // Pairs a target with the errno whose text is expected. ENOTDIR comes from a regular file used
  // as a folder, and ENAMETOOLONG from a name of 300 + 4 = 304 characters where the usual limit is
  // 255.
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {dir.file("missing/PIC.83p"), ENOENT},
      {dir.file("plain/PIC.83p"), ENOTDIR},
      {dir.file("folder"), EISDIR},
      {dir.file("folder/"), EISDIR},
      {dir.file(std::string(300, 'N') + ".83p"), ENAMETOOLONG},
      {"", ENOENT},
  };
  const std::vector<std::uint8_t> data = GoodTemplateBytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Status written = WriteFileAtomically(c.path, data.data(), data.size());
    ASSERT_FALSE(written);
    EXPECT_EQ(written.reason(), std::strerror(c.error));
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"folder", "plain"}));
}

}  // namespace
}  // namespace calcfile

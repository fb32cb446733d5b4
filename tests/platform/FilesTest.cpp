// The file layer on its own: the bound on what is read, and what a replacing write keeps of
// the file it replaces. (What lies under a name, and failing disks, are tried on the real
// program in tests/headless/FileSafetyRunTest.cpp.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/files/Files.h"
#include "support/Capabilities.h"
#include "support/ScopedWorkDir.h"

namespace {

namespace fs = std::filesystem;

// Sorted names, without "." and "..".
std::set<std::string> Names(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
  return names;
}

// stat follows links; only the permission bits are kept, so set-ID and sticky bits never affect
// the comparison.
mode_t ModeOf(const char* name) {
  struct stat status {};
  ::stat(name, &status);
  return status.st_mode & 0777;
}

// resize_file makes a sparse file of exactly that size without writing its bytes, so the limit and
// one byte past it are both tried cheaply.
TEST(Files, AFileIsReadUpToTheLimitAndRefusedBeyondIt) {
  ScopedWorkDir dir;
  for (const std::uintmax_t size : {kReadLimitBytes, kReadLimitBytes + 1}) {
    SCOPED_TRACE(size);
    { std::ofstream("sparse.txt", std::ios::binary) << "x"; }
    // The stream above was closed at its brace, so its byte is on disk before the resize.
    fs::resize_file("sparse.txt", size);
    std::uintmax_t read = 0;
    const auto done = ReadRegularFile("sparse.txt", [&](std::string_view piece) {
      read += piece.size();
      return true;
    });
    EXPECT_EQ(done.has_value(), size <= kReadLimitBytes) << (done ? "" : done.error().text);
    // A refused file hands no piece on: nothing is read before the size is judged.
    EXPECT_EQ(read, done ? size : 0);
    if (!done) {
      EXPECT_EQ(done.error().text, "File too large (more than 64 MiB)");
      EXPECT_EQ(done.error().code, EFBIG);
    }
  }
}

TEST(Files, ATextEndsAtItsFirstNulByte) {
  ScopedWorkDir dir;
  // Seven bytes with a NUL in the middle; only "one" comes back.
  std::ofstream("text.txt", std::ios::binary) << std::string("one\0two", 7);
  EXPECT_EQ(ReadTextFile("text.txt"), "one");
}

TEST(Files, AReplacedFileKeepsItsPermissionsAndANewOneGetsTheUmasks) {
  ScopedWorkDir dir;
  // With a creation mode of 0666, umask 027 leaves 0640 for a new file.
  const mode_t previous = ::umask(027);
  ASSERT_TRUE(WriteWholeFile("new.txt", "new"));
  EXPECT_EQ(ModeOf("new.txt"), 0640u);

  std::ofstream("kept.txt") << "old";
  // 0604 is not what the umask would give, so a kept 0604 shows that the old mode was copied.
  fs::permissions("kept.txt", fs::perms(0604));
  ASSERT_TRUE(WriteWholeFile("kept.txt", "new"));
  EXPECT_EQ(ModeOf("kept.txt"), 0604u);
  ::umask(previous);
  // The umask was restored above, and no temporary files are left.
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"new.txt", "kept.txt"}));
}

TEST(Files, AFileThatMayNotBeWrittenIsLeftAsItIs) {
  ScopedWorkDir dir;
  std::ofstream("locked.txt") << "old";
  fs::permissions("locked.txt", fs::perms(0444));
  {
    // As an ordinary user: the tests run as root, who may write any file.
    WithoutCapabilities user({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH});
    // Without these capabilities, root is held to the file's 0444 mode like anyone else.
    ASSERT_TRUE(user.Dropped());
    const auto written = WriteWholeFile("locked.txt", "new");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, EACCES);
    EXPECT_EQ(written.error().text, std::strerror(EACCES));
  }
  std::ifstream in("locked.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

TEST(Files, AWriteThatFailsLeavesNothingBehind) {
  ScopedWorkDir dir;
  fs::create_directory("taken.txt");
  // A folder under the name fails with EISDIR, and a missing parent fails with ENOENT, each with
  // the system's words only.
  const auto onFolder = WriteWholeFile("taken.txt", "new");
  ASSERT_FALSE(onFolder);
  EXPECT_EQ(onFolder.error().code, EISDIR);
  EXPECT_EQ(onFolder.error().text, std::strerror(EISDIR));
  const auto inMissingFolder = WriteWholeFile("missing/new.txt", "new");
  ASSERT_FALSE(inMissingFolder);
  EXPECT_EQ(inMissingFolder.error().code, ENOENT);
  EXPECT_EQ(inMissingFolder.error().text, std::strerror(ENOENT));
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"taken.txt"});
  // The folder under the name is not touched, and no temporary file is left beside it.
  EXPECT_TRUE(fs::is_empty("taken.txt"));
}

}  // namespace

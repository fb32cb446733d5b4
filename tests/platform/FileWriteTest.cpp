// The one write path against the folders and files of a shared desk: whose folder it is, whose
// file, its group, its access control list and extended attributes, its second name, a full
// disk; temporary files a killed writer left; a working folder removed under the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/files/Files.h"
#include "support/Capabilities.h"
#include "support/ScopedWorkDir.h"

namespace {

namespace fs = std::filesystem;

// The users of the desk: the operator who runs the program, a colleague, and their lab group.
constexpr unsigned kOperator = 1001;
constexpr unsigned kColleague = 1002;
constexpr unsigned kLab = 2000;

// Reads the whole file as raw bytes, so a NUL or a missing final newline survives the comparison;
// a file that cannot be opened reads as the empty string.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// The mode is set after the owner, because a chown may clear set-ID bits that the mode should
// keep; each failure stops the case with the system's reason.
void Own(const fs::path& path, unsigned uid, unsigned gid, mode_t mode) {
  ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << std::strerror(errno);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << std::strerror(errno);
}

// llistxattr fills the buffer with NUL-separated names, so the walk steps over each name and its
// terminator; lgetxattr reads the entry itself, never through a link; a value that cannot be read
// is kept as empty; a failed or empty listing gives an empty map.
std::map<std::string, std::string> Attributes(const fs::path& path) {
  std::map<std::string, std::string> attributes;
  std::string names(4096, '\0');
  const ssize_t size = ::llistxattr(path.c_str(), names.data(), names.size());
  for (std::size_t at = 0; size > 0 && at < static_cast<std::size_t>(size);) {
    const std::string name = names.c_str() + at;
    std::string value(4096, '\0');
    const ssize_t got = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    value.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    attributes[name] = value;
    at += name.size() + 1;
  }
  return attributes;
}

// A POSIX access control list as the kernel keeps it in system.posix_acl_access (or _default):
// a version, then (tag, permissions, id) entries in the order of their tags.
std::string AccessControlList(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
  std::string value;
  // Writes `number` in `bytes` bytes, low byte first: put(1002, 4) gives 0xEA 0x03 0x00 0x00,
  // since 1002 is 0x3EA.
  const auto put = [&](std::uint32_t number, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) value += static_cast<char>((number >> (8 * i)) & 0xFF);
  };
  put(2, 4);
  // Each entry takes eight bytes after the four-byte version: two for the tag, two for the
  // permissions and four for the id, so five entries make a 44-byte value.
  for (const auto& [tag, permissions, id] : entries) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  }
  return value;
}

// Tag values are laid out as the kernel's ACL attribute expects them; kNoId goes on each entry
// whose id has no meaning (owner, owning group, mask, other).
constexpr std::uint32_t kUserObject = 0x01, kNamedUser = 0x02, kGroupObject = 0x04, kMask = 0x10, kOther = 0x20;
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

// Flags 0 lets setxattr create the attribute or replace one already there; a failure names the
// attribute and the system's reason.
void SetAttribute(const fs::path& path, const std::string& name, const std::string& value) {
  ASSERT_EQ(::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0)
      << name << ": " << std::strerror(errno);
}

// What a file is, beyond its content.
struct Kept {
  // Owner, group, mode without its file-type bits, inode and every extended attribute: together
  // enough to tell whether a write kept the file or swapped in another one.
  uid_t uid;
  gid_t gid;
  mode_t mode;
  ino_t inode;
  std::map<std::string, std::string> attributes;
};

Kept KeptOf(const fs::path& path) {
  // lstat describes a link itself, not its target; if it fails, the fields stay zero and the
  // comparisons that follow will show it.
  struct stat status {};
  ::lstat(path.c_str(), &status);
  // Masking with 07777 keeps set-ID and sticky bits along with the permissions and drops only the
  // file type.
  return {status.st_uid, status.st_gid, status.st_mode & 07777, status.st_ino, Attributes(path)};
}

// A sorted set of names, without "." and "..", so the listings before and after a write compare
// regardless of directory order.
std::set<std::string> Names(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
  return names;
}

// A small disk of the test's own, so that it can be filled.
class SmallDisk {
 public:
  // The mount needs root's privilege; when it fails, mounted_ stays false and the test that needs
  // a disk it can fill skips itself.
  explicit SmallDisk(const fs::path& at) : at_(at) {
    fs::create_directory(at_);
    mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=1m,mode=0755") == 0;
  }
  ~SmallDisk() {
    // A lazy detach, so a file still open on the disk cannot make the unmount fail.
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

  // Takes every byte that is left.
  void Fill() {
    const int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string block(4096, 'x');
    // Writes whole blocks until less than a block fits.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // Then one byte at a time, so that not even a partial block is left for a write to use.
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
  }
  // Deleting the filler gives every byte back for the next case.
  void Empty() { fs::remove(at_ / "filler"); }

 private:
  fs::path at_;
  bool mounted_ = false;
};

struct FolderCase {
  const char* name;
  // Makes the folder and the file "data.txt" in it (as root), and whatever else the case has.
  std::function<void(const fs::path& folder)> make;
  // Who writes, with which supplementary groups.
  unsigned uid, gid;
  std::initializer_list<unsigned> groups;
  // Whether the file must be written in place (its inode stays) rather than replaced.
  bool inPlace;
};

// Each case is chosen so that a file made fresh and renamed over data.txt would lose something: an
// unwritable folder, a sticky folder or another user's file forces a write in place, and a second
// name must see the new content too. A group, an ACL or attributes must be carried over to a
// replacement, and a folder's default ACL must not leak onto the replacement.
const FolderCase kFolderCases[] = {
    {"the operator's own file in their own folder",
     [](const fs::path& folder) {
       fs::create_directory(folder);
       Own(folder, kOperator, kOperator, 0755);
       Put(folder / "data.txt", "old");
       Own(folder / "data.txt", kOperator, kOperator, 0640);
     },
     kOperator,
     kOperator,
     {},
     false},
    {"a folder the operator may not write, holding a file they may write",
     [](const fs::path& folder) {
       // The folder is root's with mode 0755, so the operator cannot create a file beside data.txt
       // there and can only write into the file itself.
       fs::create_directory(folder);
       Own(folder, 0, 0, 0755);
       Put(folder / "data.txt", "old");
       Own(folder / "data.txt", kOperator, kOperator, 0644);
     },
     kOperator,
     kOperator,
     {},
     true},
    {"a sticky folder with another user's 0666 file",
     [](const fs::path& folder) {
       // Sticky folder: the operator could create a file here but could not rename it over the
       // colleague's file, and a new file would belong to the operator.
       fs::create_directory(folder);
       Own(folder, 0, 0, 01777);
       Put(folder / "data.txt", "old");
       Own(folder / "data.txt", kColleague, kColleague, 0666);
     },
     kOperator,
     kOperator,
     {},
     true},
    {"a shared group folder without set-group-ID, a colleague's file of the group",
     [](const fs::path& folder) {
       // A replacement would belong to the operator, not the colleague, so the case expects the
       // inode to stay.
       fs::create_directory(folder);
       Own(folder, 0, kLab, 0775);
       Put(folder / "data.txt", "old");
       Own(folder / "data.txt", kColleague, kLab, 0664);
     },
     kOperator,
     kOperator,
     {kLab},
     true},
    {"a shared group folder without set-group-ID, the operator's own file of the group",
     [](const fs::path& folder) {
       // Without set-group-ID, a new file takes the operator's own group, so a replacement must be
       // given kLab again; the operator can do that through the supplementary group.
       fs::create_directory(folder);
       Own(folder, 0, kLab, 0775);
       Put(folder / "data.txt", "old");
       Own(folder / "data.txt", kOperator, kLab, 0664);
     },
     kOperator,
     kOperator,
     {kLab},
     false},
    {"a file with access control entries and extended attributes",
     [](const fs::path& folder) {
       fs::create_directory(folder);
       Own(folder, kOperator, kOperator, 0755);
       Put(folder / "data.txt", "old");
       Own(folder / "data.txt", kOperator, kOperator, 0664);
       // Named user rw and a mask of rw, which a replacement would not get by itself.
       SetAttribute(folder / "data.txt", "system.posix_acl_access",
                    AccessControlList({{kUserObject, 6, kNoId},
                                       {kNamedUser, 6, kColleague},
                                       {kGroupObject, 4, kNoId},
                                       {kMask, 6, kNoId},
                                       {kOther, 4, kNoId}}));
       SetAttribute(folder / "data.txt", "user.bench", "bench 3");
     },
     kOperator,
     kOperator,
     {},
     false},
    {"a folder whose default access control list the file does not have",
     [](const fs::path& folder) {
       fs::create_directory(folder);
       Own(folder, kOperator, kOperator, 0755);
       Put(folder / "data.txt", "old");
       Own(folder / "data.txt", kOperator, kOperator, 0644);
       // A file made in this folder would inherit this default list; data.txt has none, and after
       // the write its attributes must still be the ones it had.
       SetAttribute(folder, "system.posix_acl_default",
                    AccessControlList({{kUserObject, 7, kNoId},
                                       {kNamedUser, 7, kColleague},
                                       {kGroupObject, 5, kNoId},
                                       {kMask, 7, kNoId},
                                       {kOther, 5, kNoId}}));
     },
     kOperator,
     kOperator,
     {},
     false},
    {"a file with a second name",
     [](const fs::path& folder) {
       fs::create_directory(folder);
       Own(folder, kOperator, kOperator, 0755);
       Put(folder / "data.txt", "old");
       Own(folder / "data.txt", kOperator, kOperator, 0644);
       // Replacing data.txt would cut it off from this second name, so the case expects the inode
       // to stay.
       fs::create_hard_link(folder / "data.txt", folder / "second name.txt");
     },
     kOperator,
     kOperator,
     {},
     true},
};

class FileWrite : public ::testing::Test {
 protected:
  // disk_ is declared after dir_, so dir_ already exists when the disk is mounted inside it.
  FileWrite() : disk_(dir_.Path() / "disk") {
    // The operator must reach the disk's folders.
    fs::permissions(dir_.Path(), fs::perms(0755));
  }

  ScopedWorkDir dir_;
  SmallDisk disk_;
};

TEST_F(FileWrite, AFileKeepsOwnerGroupModeAttributesAndLinksWhateverItsFolder) {
  if (!disk_.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const fs::path disk = dir_.Path() / "disk";
  const std::string larger(64 << 10, 'n');  // more than the full disk has room for
  for (const FolderCase& c : kFolderCases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = disk / "folder";
    c.make(folder);
    const fs::path file = folder / "data.txt";
    const Kept before = KeptOf(file);
    const std::set<std::string> names = Names(folder);

    // Starts as a failure and is assigned inside the scope of the user change, so the checks below
    // run as root again.
    ErrorOr<void> written = Error{};
    {
      // The write runs as this user only inside the block; user.Taken() must hold, or the case
      // would silently test root.
      AsUser user(c.uid, c.gid, c.groups);
      ASSERT_TRUE(user.Taken());
      written = WriteWholeFile(file.string(), "new");
    }
    EXPECT_TRUE(written) << (written ? "" : written.error().text);
    EXPECT_EQ(Slurp(file), "new");
    const Kept after = KeptOf(file);
    EXPECT_EQ(after.uid, before.uid);
    EXPECT_EQ(after.gid, before.gid);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.attributes, before.attributes);
    // The inode stays exactly when the case expects an in-place write, and changes otherwise.
    EXPECT_EQ(after.inode == before.inode, c.inPlace) << (c.inPlace ? "replaced" : "written in place");
    if (fs::exists(folder / "second name.txt")) {
      EXPECT_EQ(Slurp(folder / "second name.txt"), "new");
    }
    // The same names as before: no temporary file stayed, and no file went.
    EXPECT_EQ(Names(folder), names) << "a temporary file was left behind";

    // On a full disk the old content stays, whichever way the file is written.
    disk_.Fill();
    {
      // On the full disk, both a replacing write and a write in place must fail without harming
      // the file.
      AsUser user(c.uid, c.gid, c.groups);
      written = WriteWholeFile(file.string(), larger);
    }
    // Emptied before the assertions, so that the next case has room even when this one fails.
    disk_.Empty();
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, ENOSPC);
    EXPECT_EQ(written.error().text, std::strerror(ENOSPC));
    EXPECT_EQ(Slurp(file), "new");
    // The failed write must not strip the file's attributes, even when it gave up part way.
    EXPECT_EQ(KeptOf(file).attributes, before.attributes);
    EXPECT_EQ(Names(folder), names) << "a temporary file was left behind";
    // The next case builds the folder again from nothing.
    fs::remove_all(folder);
  }
}

// Root's 0755 folder: the operator may not create new.txt. The error must name the folder, and
// nothing may be left in it.
TEST_F(FileWrite, ANewFileInAFolderThatMayNotBeWrittenNamesTheFolder) {
  const fs::path folder = dir_.Path() / "shared";
  fs::create_directory(folder);
  Own(folder, 0, 0, 0755);
  ErrorOr<void> written = Error{};
  {
    AsUser user(kOperator, kOperator);
    ASSERT_TRUE(user.Taken());
    written = WriteWholeFile((folder / "new.txt").string(), "new");
  }
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, EACCES);
  EXPECT_EQ(written.error().text,
            std::string(std::strerror(EACCES)) + " (the folder " + folder.string() + " may not be written)");
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(FileWrite, AWorkingFolderRemovedUnderTheProgramIsNamed) {
  const fs::path gone = dir_.Path() / "gone";
  fs::create_directory(gone);
  // The process's working folder is removed while still in use, so a relative name has nowhere to
  // go.
  fs::current_path(gone);
  fs::remove(gone);
  const auto written = WriteWholeFile("SensorAvg.txt", "new");
  // The working folder is restored before any assertion can end the test in a folder that no
  // longer exists.
  fs::current_path(dir_.Path());
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, ENOENT);
  // ENOENT alone would not say which folder is gone; the text names it by the path it had.
  EXPECT_EQ(written.error().text,
            std::string(std::strerror(ENOENT)) + " (the folder " + gone.string() + " was removed)");
}

// A temporary file a writer left when it was killed goes at the next write of its name; one
// that a writer still holds, and every other name, stay.
TEST_F(FileWrite, TemporaryFilesAKilledWriterLeftAreRemovedAtTheNextWrite) {
  // The name of data.txt with a dot in front and eight hexadecimal digits after it: what a writer
  // leaves, and the only name here that must go.
  const std::string leftOver = ".data.txt.0123abcd";
  const std::string held = ".data.txt.89abcdef";
  // Each is a near miss: a non-hexadecimal digit, a different suffix, another file's name, no
  // leading dot, nine digits; all must stay.
  const std::vector<std::string> others = {".data.txt.0123abcg", ".data.txt.bak", ".other.txt.01234567",
                                           "data.txt.01234567", ".data.txt.0123abcde"};
  for (const std::string& name : others) Put(name, "someone's");
  Put(leftOver, "half a fi");
  Put(held, "being writ");
  // The exclusive lock stands for a writer that is still at work, so its file must stay although
  // its name matches.
  const int writer = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  // A link with a matching name must stay too, and what it points to must not be touched.
  fs::create_symlink("/etc/passwd", ".data.txt.fedcba98");

  const auto written = WriteWholeFile("data.txt", "new");
  EXPECT_TRUE(written) << (written ? "" : written.error().text);
  ::close(writer);
  // The relative names above were made in dir_, the working folder, together with the fixture's
  // "disk" folder; leftOver alone is missing.
  std::set<std::string> expected(others.begin(), others.end());
  expected.insert({held, "data.txt", ".data.txt.fedcba98", "disk"});
  EXPECT_EQ(Names(dir_.Path()), expected);
  EXPECT_EQ(Slurp("data.txt"), "new");
}

}  // namespace

// The owning descriptor, on pipes: a pipe's read end sees the end of the stream exactly when
// every write end is closed, so it tells whether the owner closed its end.
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/process/FileDescriptor.h"

namespace {

// A pipe whose read end the test keeps and whose write end it hands to an owner.
class Pipe {
 public:
  Pipe() {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
      read_ = ends[0];
      write_ = ends[1];
    }
  }
  ~Pipe() {
    if (read_ >= 0) ::close(read_);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int TakeWriteEnd() { return std::exchange(write_, -1); }
  bool WriteEndClosed() const {
    char byte;
    return ::read(read_, &byte, 1) == 0;  // -1 with EAGAIN while a writer is left
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

TEST(FileDescriptor, StartsEmpty) {
  const FileDescriptor none;
  EXPECT_FALSE(none);
  EXPECT_EQ(none.get(), -1);
}

TEST(FileDescriptor, ClosesWhenItGoes) {
  Pipe pipe;
  {
    const int fd = pipe.TakeWriteEnd();
    ASSERT_GE(fd, 0);
    const FileDescriptor owner(fd);
    EXPECT_TRUE(owner);
    EXPECT_EQ(owner.get(), fd);
    EXPECT_FALSE(pipe.WriteEndClosed());
  }
  EXPECT_TRUE(pipe.WriteEndClosed());
}

TEST(FileDescriptor, ReleaseGivesItUpOpen) {
  Pipe pipe;
  int fd = -1;
  {
    FileDescriptor owner(pipe.TakeWriteEnd());
    fd = owner.release();
    EXPECT_FALSE(owner);
  }
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(pipe.WriteEndClosed());
  ::close(fd);
  EXPECT_TRUE(pipe.WriteEndClosed());
}

TEST(FileDescriptor, ResetClosesTheOldOne) {
  Pipe first, second;
  FileDescriptor owner(first.TakeWriteEnd());
  const int next = second.TakeWriteEnd();
  owner.reset(next);
  EXPECT_TRUE(first.WriteEndClosed());
  EXPECT_FALSE(second.WriteEndClosed());
  EXPECT_EQ(owner.get(), next);
  owner.reset();
  EXPECT_TRUE(second.WriteEndClosed());
  EXPECT_FALSE(owner);
}

TEST(FileDescriptor, MovingHandsItOn) {
  Pipe pipe;
  const int fd = pipe.TakeWriteEnd();
  FileDescriptor from(fd);
  {
    const FileDescriptor to(std::move(from));
    EXPECT_FALSE(from);  // NOLINT(bugprone-use-after-move): moved-from is empty by contract
    EXPECT_EQ(to.get(), fd);
    from.reset();
    EXPECT_FALSE(pipe.WriteEndClosed());
  }
  EXPECT_TRUE(pipe.WriteEndClosed());
}

TEST(FileDescriptor, MoveAssignmentClosesWhatItHeld) {
  Pipe held, moved;
  FileDescriptor owner(held.TakeWriteEnd());
  const int fd = moved.TakeWriteEnd();
  FileDescriptor other(fd);
  owner = std::move(other);
  EXPECT_TRUE(held.WriteEndClosed());
  EXPECT_FALSE(moved.WriteEndClosed());
  EXPECT_EQ(owner.get(), fd);
  EXPECT_FALSE(other);  // NOLINT(bugprone-use-after-move)
}

TEST(FileDescriptor, CloseSaysWhetherItWorked) {
  Pipe pipe;
  FileDescriptor owner(pipe.TakeWriteEnd());
  EXPECT_TRUE(owner.close());
  EXPECT_FALSE(owner);
  EXPECT_TRUE(pipe.WriteEndClosed());
  errno = 0;
  EXPECT_FALSE(owner.close());
  EXPECT_EQ(errno, EBADF);
}

}  // namespace

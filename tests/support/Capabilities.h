// Runs the calling thread without some capabilities for the object's life, as an ordinary
// user's program would run: tests run as root, and root passes permission checks that a user
// fails. Linux keeps capabilities per thread, and only the effective set is changed, so they
// come back when the object goes.
#pragma once

#include <initializer_list>
#include <vector>

class WithoutCapabilities {
 public:
  explicit WithoutCapabilities(std::initializer_list<int> capabilities);
  ~WithoutCapabilities();
  WithoutCapabilities(const WithoutCapabilities&) = delete;
  WithoutCapabilities& operator=(const WithoutCapabilities&) = delete;

  // False when the capabilities could not be dropped (a test then skips).
  bool Dropped() const { return dropped_; }

 private:
  bool dropped_ = false;
  unsigned saved_[2] = {0, 0};
};

// Runs the calling thread's file accesses as another user for the object's life: its files are
// made, opened and checked with `uid`, `gid` and the supplementary `groups`, and without the
// capabilities that let root past those checks, as that user's program would be. Linux keeps
// these ids per thread (the system calls are made directly, not through the C library, which
// would change every thread), so the rest of the process stays root.
class AsUser {
 public:
  AsUser(unsigned uid, unsigned gid, std::initializer_list<unsigned> groups = {});
  ~AsUser();
  AsUser(const AsUser&) = delete;
  AsUser& operator=(const AsUser&) = delete;

  // False when the ids could not be taken (a test then skips).
  bool Taken() const { return taken_; }

 private:
  bool taken_ = false;
  std::vector<unsigned> savedGroups_;
};

// Runs the calling thread without some capabilities for the object's life, as an ordinary
// user's program would run: tests run as root, and root passes permission checks that a user
// fails. Linux keeps capabilities per thread, and only the effective set is changed, so they
// come back when the object goes.
#pragma once

#include <initializer_list>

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

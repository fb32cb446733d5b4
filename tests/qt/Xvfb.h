// An X server of the tests' own: Xvfb on a free display, for tests that need real X
// key events and keyboard layouts.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

class Xvfb {
 public:
  // Starts the server and waits until it takes connections; nullptr, with the reason in
  // `error`, when it cannot.
  // `authority`: a file of X authority the server checks clients against (-auth), or none.
  static std::unique_ptr<Xvfb> Start(std::string* error, const std::string& authority = {});
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& Display() const { return display_; }  // ":N"

 private:
  Xvfb(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
  static std::unique_ptr<Xvfb> StartOn(int number, std::string* error, const std::string& authority);

  pid_t pid_;
  std::string display_;
};

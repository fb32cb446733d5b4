#include "hosts/headless/ScriptSource.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/Files.h"
#include "platform/process/FileDescriptor.h"

namespace {

std::string TooLarge() {
  return "error: the script is larger than 1 MiB (" + std::to_string(kScriptSizeLimit) + " bytes)";
}

ScriptSource Read(int fd, const std::string& what) {
  ScriptSource source;
  auto text = ReadAtMost(fd, kScriptSizeLimit);
  if (text)
    source.text = std::move(*text);
  else if (text.error().code == EFBIG)
    source.refusal = TooLarge();
  else
    source.refusal = "cannot read " + what + ": " + text.error().text;
  return source;
}

}  // namespace

ScriptSource ReadScript(const std::optional<std::string>& path, const std::string& title) {
  if (!path) {
    ScriptSource source = Read(0, "the script from standard input");
    if (!source.text && source.refusal.rfind("error: ", 0) != 0) source.refusal = title + ": " + source.refusal;
    return source;
  }
  // Opened without waiting, so that a FIFO without a writer cannot hold the start.
  const std::string what = "script " + *path;
  FileDescriptor file(::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status {};
  if (!file || ::fstat(file.get(), &status) != 0)
    return {std::nullopt, title + ": cannot read " + what + ": " + std::strerror(errno)};
  if (S_ISFIFO(status.st_mode)) {
    // A writer has a bounded time to come; once it has, the script is read to its end, as from
    // a pipe on standard input.
    pollfd waiting{file.get(), POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(std::chrono::milliseconds(kScriptWriterWait).count()));
    if (ready == 0)
      return {std::nullopt, "error: no program opened the script FIFO " + *path + " for writing within " +
                                std::to_string(kScriptWriterWait.count()) + " s"};
  }
  ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
  ScriptSource source = Read(file.get(), what);
  if (!source.text && source.refusal.rfind("error: ", 0) != 0) source.refusal = title + ": " + source.refusal;
  return source;
}

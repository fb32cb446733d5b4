/*
 * Runs the history subcommand from its own hand-written parse of the words after "history". It
 * opens the history and writes the sweep list, the exchange CSV, or one sweep's report. A local
 * Output class buffers text and writes it to standard output, or to a temporary file beside FILE
 * that Finish renames over FILE. Output's destructor removes that temporary file when Finish did
 * not complete. For a named FILE, the sweep report goes through WriteWholeFile instead of Output.
 */
#include "hosts/HistoryCommand.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <ostream>
#include <set>

#include "history/HistoryFile.h"
#include "history/HistoryQueries.h"
#include "history/HistoryTime.h"
#include "platform/FileDescriptor.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "reports/SensorBlock.h"

namespace {

// Exit statuses: 0 done, 1 the history or sweep cannot be used, 2 bad words, 4 the output was
// lost.
constexpr int kDone = 0;
constexpr int kCannotRead = 1;
constexpr int kBadArguments = 2;
constexpr int kOutputLost = 4;

// Where the output goes: standard output for "-", otherwise a new file beside FILE that takes
// its name once it is whole, so a failed run leaves the old FILE as it was. Written through a
// buffer of its own, in large pieces.
class Output {
 public:
  // A failure to create the temporary file only sets failed_; Drain then skips every write, and
  // Finish reports false.
  explicit Output(const std::string& path) : path_(path) {
    if (path_ == "-") {
      fd_ = STDOUT_FILENO;
      return;
    }
    // mkostemp replaces the six X's of this template in place. Making the file in FILE's own
    // folder keeps the later rename on one file system.
    temporary_ = path_ + ".partial-XXXXXX";
    owned_ = FileDescriptor(::mkostemp(temporary_.data(), O_CLOEXEC));
    fd_ = owned_.get();
    if (fd_ < 0) failed_ = true;
  }
  ~Output() {
    // Removes the temporary file of a failed or unfinished run; after a successful rename
    // finished_ is set, so the new FILE is kept.
    if (!temporary_.empty() && !finished_) ::unlink(temporary_.c_str());
  }

  void Write(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kPiece) Drain();
  }
  // Callers append here directly and must call MaybeDrain after, or the buffer grows until Finish.
  std::string& Buffer() { return buffer_; }
  void MaybeDrain() {
    if (buffer_.size() >= kPiece) Drain();
  }

  // True when everything reached its place.
  bool Finish() {
    // Drained before the failure check, so a write failure in the last piece is seen.
    Drain();
    if (failed_) return false;
    // Standard output has nothing to rename.
    if (temporary_.empty()) return true;
    // fsync and close come before the rename, so FILE is replaced only by a file whose data
    // reached the disk; on any failure the destructor removes the temporary file.
    if (::fsync(fd_) != 0 || ::close(owned_.release()) != 0) return false;
    // rename replaces FILE in one step, so readers see the old file or the whole new one.
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) return false;
    finished_ = true;
    return true;
  }

 private:
  static constexpr std::size_t kPiece = 1 << 16;

  void Drain() {
    std::size_t done = 0;
    while (!failed_ && done < buffer_.size()) {
      const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      // Short writes continue from `done`, and an interrupted write is retried.
      if (n < 0 && errno == EINTR) continue;
      // A write of 0 bytes counts as failure; otherwise the loop could spin forever.
      if (n <= 0) failed_ = true;
      else done += static_cast<std::size_t>(n);
    }
    // Cleared even after a failure, so a dead output does not keep collecting text.
    buffer_.clear();
  }

  std::string path_;
  std::string temporary_;
  FileDescriptor owned_;
  int fd_ = -1;
  std::string buffer_;
  bool failed_ = false;
  bool finished_ = false;
};

void AppendNumber(std::string& text, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}

// A CSV field, quoted when it holds a comma, a quote or a line end (RFC 4180).
void AppendField(std::string& text, std::string_view field) {
  // Quoted only when the field holds a comma, a quote, CR or LF; other fields are written as they
  // are.
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    text.append(field);
    return;
  }
  text += '"';
  for (char c : field) {
    if (c == '"') text += '"';
    text += c;
  }
  text += '"';
}

bool ParseNumber(const std::string& text, std::int64_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number above zero: "0", "-3", "12a" and "" all fail.
  return error == std::errc() && end == text.data() + text.size() && value > 0;
}

int Sweeps(SqliteConnection& db, const std::string& program, std::ostream& err) {
  // Sweeps always writes to standard output; a lost write exits 4 without a message.
  Output output("-");
  std::string reason;
  const bool read = ForEachSweep(
      db,
      [&](const SweepRow& row) {
        std::string& text = output.Buffer();
        AppendNumber(text, row.id);
        text += ' ';
        text += UtcText(row.startedNs);
        text += ' ';
        text += row.outcome.empty() ? std::string_view("running") : row.outcome;
        text += ' ';
        AppendNumber(text, row.frames);
        text += '\n';
        output.MaybeDrain();
        return true;
      },
      &reason);
  if (!read) {
    err << program << ": history: " << reason << std::endl;
    return kCannotRead;
  }
  return output.Finish() ? kDone : kOutputLost;
}

int Export(SqliteConnection& db, const ExchangeFilter& filter, const std::string& file, const std::string& program,
           std::ostream& err) {
  Output output(file);
  std::string header = "requested_utc,stored_utc,port,device,sensor,trigger,sweep,outcome,length";
  // Nine named columns plus b0..b254 make 264, the count of fields in every record.
  for (int i = 0; i < 255; ++i) header += ",b" + std::to_string(i);
  header += "\r\n";
  output.Write(header);
  std::string reason;
  const bool read = ForEachExchange(
      db, filter,
      [&](const ExchangeRow& row) {
        std::string& text = output.Buffer();
        text += UtcText(row.requestedNs);
        text += ',';
        if (row.storedNs) text += UtcText(*row.storedNs);
        text += ',';
        AppendField(text, row.port);
        text += ',';
        AppendField(text, row.device);
        text += ',';
        AppendField(text, row.sensor);
        text += ',';
        AppendField(text, row.trigger);
        text += ',';
        if (row.sweep) AppendNumber(text, *row.sweep);
        text += ',';
        AppendField(text, row.outcome);
        text += ',';
        AppendNumber(text, static_cast<std::int64_t>(row.frame.size()));
        for (std::size_t i = 0; i < 255; ++i) {
          text += ',';
          // Columns past the frame's length stay empty, so every record has the same count of
          // fields.
          if (i < row.frame.size()) AppendNumber(text, row.frame[i]);
        }
        text += "\r\n";
        output.MaybeDrain();
        return true;
      },
      &reason);
  if (!read) {
    err << program << ": history: " << reason << std::endl;
    return kCannotRead;
  }
  if (!output.Finish()) {
    err << program << ": history: cannot write " << file << std::endl;
    return kOutputLost;
  }
  return kDone;
}

int SweepFile(SqliteConnection& db, std::int64_t sweep, const std::string& file, const std::string& program,
              std::ostream& err) {
  std::string reason;
  const auto frames = ReadSweepFrames(db, sweep, &reason);
  if (!frames) {
    err << program << ": history: " << reason << std::endl;
    return kCannotRead;
  }
  // Only a complete sweep wrote a file; an empty outcome is a sweep still running.
  if (frames->outcome != "complete") {
    err << program << ": history: sweep " << sweep << " wrote no file ("
        << (frames->outcome.empty() ? "running" : frames->outcome) << ")" << std::endl;
    return kCannotRead;
  }
  // The text the sweep wrote, made as the sweep made it: one block per stored frame, from the
  // frame as the intake held it (zeros past the bytes read), upper-cased as a whole.
  std::string text;
  for (const auto& [sensor, bytes] : frames->frames) {
    // A zero-filled 512-byte array takes at most the first 255 stored bytes before it is handed on
    // as a raw pointer.
    std::array<BYTE, 512> frame{};
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size(), 255)),
              frame.begin());
    AppendSweepBlock(text, sensor, frame.data());
  }
  MakeUpper(text);
  // Standard output is written through Output; a named FILE is written whole by WriteWholeFile.
  if (file == "-") {
    Output output("-");
    output.Write(text);
    return output.Finish() ? kDone : kOutputLost;
  }
  if (const auto written = WriteWholeFile(file, text); !written) {
    err << program << ": history: cannot write " << file << ": " << written.error().text << std::endl;
    return kOutputLost;
  }
  return kDone;
}

}  // namespace

int RunHistoryCommand(const std::vector<std::string>& arguments, const std::string& program, std::ostream& err) {
  auto bad = [&](const std::string& why) {
    err << program << ": history: " << why << std::endl;
    return kBadArguments;
  };
  std::size_t at = 0;
  std::string path;
  // --history is read only as the first word. A lone trailing "--history" fails the `at + 1` test
  // and is then taken as the command word, and reported as an unknown command.
  if (at + 1 < arguments.size() && arguments[at] == "--history") {
    path = arguments[at + 1];
    at += 2;
  }
  if (at == arguments.size()) return bad("expected sweeps, export or sweep-file");
  const std::string command = arguments[at++];
  ExchangeFilter filter;
  std::int64_t sweep = 0;
  std::string file;
  if (command == "sweeps") {
    if (at != arguments.size()) return bad("unexpected argument '" + arguments[at] + "'");
  } else if (command == "export") {
    // Options are read in pairs while at least two words remain, and the last word is FILE. With
    // ["--sensor", "A", "out.csv"], the pair is read, `at` becomes 2, and "out.csv" is FILE. With
    // ["--sensor", "A"], no word is left, and the FILE check below fails.
    for (; at + 1 < arguments.size(); at += 2) {
      const std::string& option = arguments[at];
      const std::string& value = arguments[at + 1];
      if (option == "--sensor") {
        // One character, case-sensitive: 0..9 or upper-case A..T.
        const std::string_view sensors = "0123456789ABCDEFGHIJKLMNOPQRST";
        if (value.size() != 1 || sensors.find(value[0]) == std::string_view::npos)
          return bad("--sensor " + value + ": expected 0..9 or A..T");
        // Repeated --sensor options add up; a repeated --sweep keeps only the last.
        filter.sensors.push_back(value);
      } else if (option == "--sweep") {
        if (!ParseNumber(value, sweep)) return bad("--sweep " + value + ": expected a sweep's id");
        filter.sweep = sweep;
      } else if (option == "--since" || option == "--until") {
        const auto when = ParseIsoTime(value);
        if (!when) return bad(option + " " + value + ": expected an ISO 8601 time such as 2026-12-12T14:03:00");
        (option == "--since" ? filter.sinceNs : filter.untilNs) = *when;
      } else {
        return bad("unexpected argument '" + option + "'");
      }
    }
    if (at + 1 != arguments.size()) return bad("export needs one FILE (- for standard output)");
    file = arguments[at];
  } else if (command == "sweep-file") {
    // Exactly two words must follow: N and FILE.
    if (at + 2 != arguments.size()) return bad("sweep-file needs N and FILE");
    if (!ParseNumber(arguments[at], sweep)) return bad("sweep-file " + arguments[at] + ": expected a sweep's id");
    file = arguments[at + 1];
  } else {
    return bad("unknown command '" + command + "'");
  }
  // The default path is used only after the words are valid, so bad arguments never open a
  // history.
  if (path.empty()) path = DefaultHistoryPath();
  std::string reason;
  auto db = OpenHistoryForReading(path, &reason);
  if (!db) {
    err << program << ": history: " << path << ": " << reason << std::endl;
    return kCannotRead;
  }
  if (command == "sweeps") return Sweeps(*db, program, err);
  if (command == "export") return Export(*db, filter, file, program, err);
  // Every other command word has already returned with an error, so this is sweep-file.
  return SweepFile(*db, sweep, file, program, err);
}

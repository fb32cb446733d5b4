/*
 * Runs the history subcommand. It parses the subcommand's words, opens the history for reading,
 * and hands the connection to one of three writers: the sweep list, the exchange CSV, or one
 * sweep's report text. The sweep list and the CSV share WriteRows, which streams each queried row
 * into a HistoryOutput's buffer and drains it in pieces, so no whole result is held in memory. The
 * sweep report is built whole before it is written. Every path reports through a Teller and ends
 * with one of the statuses 0, 1, 2 or 4.
 */
#include "history/command/HistoryCommand.h"

#include <algorithm>
#include <array>
#include <ostream>

#include "history/HistoryFile.h"
#include "history/HistoryQueries.h"
#include "history/SweepWhole.h"
#include "history/command/HistoryArguments.h"
#include "history/command/HistoryLines.h"
#include "history/command/HistoryOutput.h"
#include "platform/process/Format.h"
#include "reports/SensorBlock.h"

namespace {

constexpr int kDone = 0;
constexpr int kCannotRead = 1;
constexpr int kBadArguments = 2;
// Returned even when nothing is said on the error stream, as for a lost standard output.
constexpr int kOutputLost = 4;

// Where a command says what went wrong: "PROGRAM: history: WHY".
struct Teller {
  // Held by reference: a Teller must not outlive the program name and stream it was built from;
  // RunHistoryCommand keeps it on its own stack for the whole run.
  const std::string& program;
  std::ostream& err;

  // Gives back `status` unchanged, so callers can write `return tell.Says(...)`; std::endl flushes
  // each message at once.
  int Says(const std::string& why, int status) const {
    err << program << ": history: " << why << std::endl;
    return status;
  }
};

std::string CannotWrite(const std::string& file, const HistoryOutput& output) {
  // Why() is the reason the output recorded for its first failure, such as a strerror text.
  return "cannot write " + file + ": " + output.Why();
}

// Writes every row that `forEach` reads, each as `append` writes it, into `output`; 1 when the
// history could not be read, 4 when the output could not be written (said only when
// `lostFile` names it).
template <typename Row, typename ForEach, typename Append>
int WriteRows(HistoryOutput& output, const ForEach& forEach, const Append& append, const std::string* lostFile,
              const Teller& tell) {
  std::string reason;
  const bool read = forEach(
      [&](const Row& row) {
        // Rows go straight into the output's buffer, which is written out only once it reaches
        // kPiece (64 KiB), so memory stays near one piece plus one row.
        append(output.Buffer(), row);
        output.MaybeDrain();
        return true;
      },
      &reason);
  // A read failure decides the status before Finish is called, so for a regular FILE the spooled
  // text is never put in place and FILE stays as it was.
  if (!read) return tell.Says(reason, kCannotRead);
  if (output.Finish()) return kDone;
  // Sweeps passes no name because its output is standard output, so a lost write there exits 4
  // without a message.
  return lostFile ? tell.Says(CannotWrite(*lostFile, output), kOutputLost) : kOutputLost;
}

int Sweeps(SqliteConnection& db, const Teller& tell) {
  HistoryOutput output("-");
  return WriteRows<SweepRow>(
      output, [&db](const auto& take, std::string* reason) { return ForEachSweep(db, take, reason); }, AppendSweepLine,
      nullptr, tell);
}

int Export(SqliteConnection& db, const HistoryArguments& arguments, const Teller& tell) {
  HistoryOutput output(arguments.file);
  // Checked before the first query, so a FILE that cannot take text is reported without reading
  // the history.
  if (!output.Ready()) return tell.Says(CannotWrite(arguments.file, output), kOutputLost);
  // The header goes through the same buffer as the rows, ahead of them.
  output.Write(ExchangeCsvHeader());
  return WriteRows<ExchangeRowView>(
      output,
      [&](const auto& take, std::string* reason) { return ForEachExchange(db, arguments.filter, take, reason); },
      AppendExchangeCsv, &arguments.file, tell);
}

int SweepFile(SqliteConnection& db, std::int64_t sweep, const std::string& file, const Teller& tell) {
  std::string reason;
  const auto frames = ReadSweepFrames(db, sweep, &reason);
  if (!frames) return tell.Says(reason, kCannotRead);
  // Only a complete sweep wrote a file; an empty outcome is a sweep still running, reported as
  // "(running)".
  if (frames->outcome != "complete")
    return tell.Says("sweep " + std::to_string(sweep) + " wrote no file (" +
                         (frames->outcome.empty() ? "running" : frames->outcome) + ")",
                     kCannotRead);
  // A value here is the message naming what the sweep's stored rows lack.
  if (const auto missing = SweepRowsMissing(sweep, *frames)) return tell.Says(*missing, kCannotRead);
  // The text the sweep wrote, made as the sweep made it: one block per stored frame, from the
  // frame as the intake held it (zeros past the bytes read), upper-cased as a whole.
  std::string text;
  for (const auto& [sensor, bytes] : frames->frames) {
    // A zero-filled 512-byte array takes at most the first 255 stored bytes and is passed as a raw
    // pointer; for a 10-byte frame, indexes 10..511 stay zero.
    std::array<BYTE, 512> frame{};
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size(), 255)),
              frame.begin());
    AppendSweepBlock(text, sensor, frame.data());
  }
  // Upper-cased once, after every block is appended.
  MakeUpper(text);
  HistoryOutput output(file);
  output.Write(text);
  if (output.Finish()) return kDone;
  // For standard output there is no file to name, so the status is returned without a message.
  return file == "-" ? kOutputLost : tell.Says(CannotWrite(file, output), kOutputLost);
}

}  // namespace

int RunHistoryCommand(const std::vector<std::string>& words, const std::string& program, std::ostream& err) {
  const Teller tell{program, err};
  const ParsedHistoryArguments parsed = ParseHistoryArguments(words);
  // Bad arguments exit 2 before any history file is opened.
  if (!parsed.error.empty()) return tell.Says(parsed.error, kBadArguments);
  const HistoryArguments& arguments = parsed.arguments;
  // An empty path means no --history was given.
  const std::string path = arguments.path.empty() ? DefaultHistoryPath() : arguments.path;
  std::string reason;
  auto db = OpenHistoryForReading(path, &reason);
  if (!db) return tell.Says(path + ": " + reason, kCannotRead);
  if (arguments.command == "sweeps") return Sweeps(*db, tell);
  if (arguments.command == "export") return Export(*db, arguments, tell);
  // Reached for every other command word the parser accepted, taken here as sweep-file.
  return SweepFile(*db, arguments.sweep, arguments.file, tell);
}

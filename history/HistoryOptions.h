// What the command line chose about the history, for the main dialog to open it with: part of
// the settings the program's entry hands the dialog. Read on the window thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class HistoryCommits;

struct HistoryOptions {
  bool keep = false;             // true unless --no-history; off until the program's entry turns it on
  std::string path;              // empty: the default history
  std::uint64_t limitBytes = 0;  // 0: the default limit
  std::string version;           // the program's, for the session's row
  // Who in this program hears the writer's commits (the lab); none: nobody.
  std::shared_ptr<HistoryCommits> commits;
};

class HistoryRecorder;
class HistoryWriter;

class Clock;

// Opens the history these options name and starts its writer; `onFailure` is called (from the
// writer's thread) when it gives up later, `onCommitted` when it committed a sweep's end (the
// recorder's OnCommitted is then to be called on the window thread). `clock` times the frames.
// Null, with the box's words in `failure`, when the history cannot be kept; null with
// `failure` empty when it is turned off.
std::unique_ptr<HistoryRecorder> OpenHistory(const HistoryOptions& options, std::function<void()> onFailure,
                                             std::function<void()> onCommitted, const Clock& clock,
                                             std::string* failure);

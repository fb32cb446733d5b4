// What a program that no longer runs left open in a history: its session (ended_ns NULL) and
// the sweep it was in (outcome NULL), ended by whoever writes the history next.
//
// Several programs may write one history at once, so a session open in the file may belong to
// one still running. Each session is kept with the key of its process in a table of its own,
// `session_processes`: the pid, the boot's id (/proc/sys/kernel/random/boot_id) and the
// process's start time (/proc/PID/stat, in clock ticks since the boot), which together name
// one process for ever: a pid given again, or a pid after a reboot, has another start time or
// boot id. A history in WAL mode is only ever shared on one machine (its -shm is shared
// memory), so a key of another boot is a process that has ended. A session without a key (of
// an older program) is taken as ended.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct sqlite3;

struct ProcessKey {
  std::int64_t pid = 0;
  std::string bootId;
  std::int64_t startTicks = 0;
  bool operator==(const ProcessKey&) const = default;
};

// The key of the process `pid` as it runs now; nullopt when no such process runs.
std::optional<ProcessKey> KeyOfProcess(std::int64_t pid);
// This process's key, read once.
const ProcessKey& ThisProcessKey();
bool IsRunning(const ProcessKey& key);

// Makes the table of keys when it is missing.
bool MakeSessionProcesses(sqlite3* db, std::string* reason);
// Keeps this process's key for `session`: in the transaction that adds the session.
bool KeepSessionProcess(sqlite3* db, std::int64_t session, std::string* reason);
// Whether the process of `session` still runs; true while the session is unknown or ended.
bool SessionRuns(sqlite3* db, std::int64_t session);
// Ends, in one transaction, every open session whose process no longer runs: its open sweeps
// `cut`, each with the time of its last exchange (or its start), and the session with the
// time of its last row. The number of sessions ended, or nullopt (and `reason`) when the
// history could not be written.
std::optional<int> EndLeftOpen(sqlite3* db, std::string* reason);

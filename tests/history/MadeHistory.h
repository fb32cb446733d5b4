// A history file made as the program makes one (its tables and marks), with the rows a test
// or a benchmark lays down, for the reading side to be tried on a real SQLite file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "history/Sqlite.h"

struct MadeExchange {
  std::int64_t requestedNs = 0;
  char sensor = '0';
  std::string outcome = "frame";
  std::vector<std::uint8_t> frame;  // the length byte first; stored only for `frame`
  std::string trigger = "button";
  std::optional<std::int64_t> sweep;
  std::string port = "COM1";
  std::string device = "tty:ttyS0";
};

class MadeHistory {
 public:
  // Makes a new history at `path` (a file already there is replaced).
  explicit MadeHistory(const std::string& path);
  ~MadeHistory();
  MadeHistory(const MadeHistory&) = delete;
  MadeHistory& operator=(const MadeHistory&) = delete;

  // Adds the rows in one transaction; returns the id of the last.
  std::int64_t Add(const std::vector<MadeExchange>& rows);
  // Adds `count` rows made by `make(i)`, in transactions of many rows each.
  void AddMany(std::int64_t count, const std::function<MadeExchange(std::int64_t)>& make);

 private:
  SqliteConnection db_;
};

// A frame of `length` samples, sample k (1-based) being `first + k - 1` modulo 256.
std::vector<std::uint8_t> RampFrame(int length, int first);

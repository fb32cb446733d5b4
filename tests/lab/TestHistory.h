// A history file for the lab's tests, with the rows a test puts in it: sweeps with their
// exchanges, and single exchanges, as the program's writer would commit them.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class TestHistory {
 public:
  explicit TestHistory(std::filesystem::path path);
  ~TestHistory();
  TestHistory(const TestHistory&) = delete;
  TestHistory& operator=(const TestHistory&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // One committed sweep on `port` of `frames` frame exchanges (sensors 0, 1, ...); its id.
  std::int64_t AddSweep(int frames, const std::string& port = "COM1", const std::string& outcome = "complete");
  // One exchange outside a sweep; its id.
  std::int64_t AddExchange(const std::string& outcome, const std::vector<std::uint8_t>& frame = {},
                           const std::string& port = "COM1", const std::string& sensor = "5");
  // `count` exchanges in one transaction.
  void AddExchanges(int count);
  // A running sweep (no outcome yet) and ending it.
  std::int64_t BeginSweep(const std::string& port = "COM1");
  void EndSweep(std::int64_t id, const std::string& outcome);
  // An exchange of sweep `sweep`.
  std::int64_t AddSweepExchange(std::int64_t sweep, int sensor, const std::string& port = "COM1");
  std::int64_t Count(const std::string& table);
  // The lab's acknowledgement marks for `broker` and `bench`, or nullopt.
  std::optional<std::pair<std::int64_t, std::int64_t>> Acknowledged(const std::string& broker,
                                                                    const std::string& bench);

 private:
  void Run(const std::string& sql);

  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  std::int64_t clock_ = 1'797'084'180'120'000'000;  // 2026-12-12T14:03:00.120Z
};

// The frame the test history stores for a sensor: 4 bytes, the length byte first.
std::vector<std::uint8_t> TestFrame(int sensor);

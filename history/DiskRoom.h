// The room the history leaves on its disk for the working files ("SensorAllData.txt",
// "SensorAvg.txt", a frame's file, "config.ini"): the history stops before it takes it.
//
// The working files of a sweep are some 30 KiB each (32 010 bytes for a sweep of 30 frames of
// 100 to 200 samples), and each is written whole through a copy beside the old one, so twice;
// 512 KiB holds them several times over. The history may grow by more than one batch before its next look: a
// checkpoint may copy every page of its write-ahead log into the file, so the log's present
// size is kept free as well.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

constexpr std::uint64_t kRoomForWorkingFiles = std::uint64_t{512} << 10;

// Why the history must stop before its next batch when the disk holding `path` (whose log is
// `path`-wal) has less free than that room; nullopt when it has room, or cannot be asked.
std::optional<std::string> DiskNearlyFull(const std::string& path);

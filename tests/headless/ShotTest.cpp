// `shot` writes the window's picture: a frame from the simulated device, drawn in the plot.
#include <fcntl.h>
#include <png.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

#include "display/PlotGeometry.h"
#include "sim/SimDevice.h"
#include "support/HeadlessRun.h"

namespace {

// Pixels are stored row by row, so (x, y) is at index y * width + x.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Uses libpng's simplified reader. On any failure it returns a Picture with width 0, so a size
// check against the expected width also catches an unreadable file.
Picture ReadPng(const std::string& path) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  // BGRA puts four bytes per pixel in blue, green, red, alpha order; read as one little-endian
  // uint32, that is 0xAARRGGBB.
  image.format = PNG_FORMAT_BGRA;
  // PNG_IMAGE_SIZE gives bytes, so dividing by 4 gives one uint32 per pixel.
  std::vector<std::uint32_t> buffer(PNG_IMAGE_SIZE(image) / 4);
  // A row stride of 0 asks for tightly packed rows, which matches the width * 4 layout that At
  // assumes.
  if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  // Clearing the top byte drops alpha, which leaves 0xRRGGBB for comparing with plain colour
  // constants.
  for (std::uint32_t& pixel : buffer) pixel &= 0xFFFFFF;
  picture.pixels = std::move(buffer);
  return picture;
}

TEST_F(HeadlessRun, ShotShowsTheReceivedFrameInThePlot) {
  SimOptions options;
  options.frameLength = 20;
  std::string error;
  auto device = SimDevice::Start(options, &error);
  ASSERT_NE(device, nullptr) << error;
  WriteConfig("1;115200;0;250;");
  // The simulated device's path stands in for COM1. shot is given a name relative to the work
  // directory, where the test reads it back.
  const Outcome run = RunScript("click 1012\nwait 500\nshot plot.png\n", {"--port", "COM1=" + device->DevicePath()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");

  const Picture picture = ReadPng((work_ / "plot.png").string());
  ASSERT_EQ(picture.width, 761);
  ASSERT_EQ(picture.height, 548);
  // The plot is (251, 26)-(626, 472): 375 x 446 pixels.
  const float scaleX = PositionScale(375), scaleY = LevelScale(446);
  auto x = [&](int i) { return 251 + static_cast<int>(i * static_cast<double>(scaleX)); };
  auto y = [&](int v) { return 472 - static_cast<int>(v * static_cast<double>(scaleY)); };
  EXPECT_EQ(picture.At(x(10) + 1, y(10) + 1), 0x000000u) << "black background";
  EXPECT_EQ(picture.At(x(100), y(100)), 0x646464u) << "grey grid";
  EXPECT_EQ(picture.At(240, 100), 0xF0F0F0u) << "dialog background outside the plot";
  // The device is asked for the frame it sends, and its bytes from index 1 onward are plotted.
  // With a frame length of 20, that leaves 19 samples, i = 0 to 18.
  const auto frame = device->FrameFor(2, 0);
  for (int i = 0; i < 19; ++i) EXPECT_EQ(picture.At(x(i), y(frame[static_cast<std::size_t>(i) + 1])), 0xFF0000u) << i;
}

// What may stand under the picture's name: the picture replaces a link or a FIFO (never
// following the one, never waiting on the other), and a full disk leaves the old picture whole
// and is reported.
TEST_F(HeadlessRun, ShotReplacesALinkOrFifoAndKeepsTheOldPictureOnAFullDisk) {
  namespace fs = std::filesystem;
  const fs::path elsewhere = root_ / "precious.png";
  struct Case {
    const char* name;
    std::function<bool()> plant;  // false: the case cannot be set up here
    std::string err;              // what standard error says
    bool written;                 // a new picture is under the name
  };
  const std::string oldPicture = "an old picture";
  // Set inside the full-disk case's plant and read by the loop, so only a tmpfs that was actually
  // mounted gets unmounted.
  bool mounted = false;
  const Case cases[] = {
      {"a link to a file elsewhere",
       [&] {
         std::ofstream(elsewhere) << "precious";
         fs::create_symlink(elsewhere, work_ / "plot.png");
         return true;
       },
       "", true},
      {"a link to a file that does not exist",
       [&] {
         fs::create_symlink(root_ / "nothing.png", work_ / "plot.png");
         return true;
       },
       "", true},
      {"a FIFO", [&] { return ::mkfifo((work_ / "plot.png").c_str(), 0644) == 0; }, "", true},
      {"an old picture on a full disk",
       [&] {
         // Mounting a 64 KiB tmpfs over the work directory needs privilege; if the mount fails,
         // the case is reported as not set up rather than as failing.
         mounted = ::mount("tmpfs", work_.c_str(), "tmpfs", 0, "size=64k") == 0;
         if (!mounted) return false;
         std::ofstream(work_ / "plot.png") << oldPicture;
         const int fd = ::open((work_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
         // Writes one byte at a time until write fails, so the filesystem has no room left when
         // the shot runs.
         while (::write(fd, "x", 1) > 0) {
         }
         ::close(fd);
         return true;
       },
       "error: line 1: cannot write plot.png: No space left on device\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.plant()) {
      ADD_FAILURE() << "cannot set up: " << std::strerror(errno);
      continue;
    }
    RunSetup setup;
    setup.timeLimit = std::chrono::seconds(30);
    // Even the full-disk case ends with status 0; the write failure appears only as the
    // standard-error line.
    const Outcome run = RunScript("shot plot.png\n", {}, setup);
    EXPECT_FALSE(run.killed) << "the shot waited";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.err);
    std::error_code ignored;
    // symlink_status does not follow a link, so this passes only when the name itself is now a
    // regular file, not a link or a FIFO.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work_ / "plot.png", ignored)));
    if (c.written) {
      EXPECT_EQ(ReadPng((work_ / "plot.png").string()).width, 761);
    } else {
      EXPECT_EQ(Slurp(work_ / "plot.png"), oldPicture);
    }
    if (fs::exists(elsewhere)) {
      EXPECT_EQ(Slurp(elsewhere), "precious");
    }
    EXPECT_FALSE(fs::exists(root_ / "nothing.png")) << "a picture was written through the link";
    for (const auto& entry : fs::directory_iterator(work_)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "plot.png" || name == "filler") << name << " was left behind";
    }
    // The unmount comes before the clearing below, so the clearing empties the real work
    // directory. Resetting the flag keeps later cases from unmounting.
    if (mounted) ::umount2(work_.c_str(), MNT_DETACH);
    mounted = false;
    for (const auto& entry : fs::directory_iterator(work_)) fs::remove(entry.path());
  }
}

}  // namespace

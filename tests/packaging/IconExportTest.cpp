// The desktop's copies of icon 128: theme PNGs made by whole-factor enlargement, and the SVG
// drawn square by square, must show exactly the icon's own pixels.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "packaging/IconExport.h"
#include "platform/drawing/PngFile.h"
#include "res/ResourceLookup.h"
#include "support/ScopedWorkDir.h"

namespace {

// The icon resource's images; the first test expects exactly two.
const std::vector<IconImage>& Icon128() { return LoadIconResource(IDR_MAINFRAME); }

std::uint32_t PixelAt(const IconImage& image, int x, int y) {
  // Row-major: pixel (x, y) sits at y * width + x.
  return image.pixels[static_cast<std::size_t>(y) * image.width + x];
}

TEST(IconExport, EveryThemeSizeEnlargesTheLargestImageThatFitsByAWholeFactor) {
  ASSERT_EQ(Icon128().size(), 2u);
  for (const int size : ThemeIconSizes()) {
    SCOPED_TRACE(size);
    const IconImage* source = SourceImageFor(Icon128(), size);
    ASSERT_NE(source, nullptr);
    // A size that is a multiple of 32 takes the 32-wide image, any other the 16-wide one: 48 gives
    // 16 with factor 3, and 64 gives 32 with factor 2.
    EXPECT_EQ(source->width, size % 32 == 0 ? 32 : 16);
    const int factor = size / source->width;
    const IconImage large = Upscale(*source, factor);
    ASSERT_EQ(large.width, size);
    ASSERT_EQ(large.height, size);
    // Nearest-neighbour check: with factor 3, output pixel (7, 4) must equal source pixel (2, 1).
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        ASSERT_EQ(PixelAt(large, x, y), PixelAt(*source, x / factor, y / factor)) << x << "," << y;
  }
  EXPECT_EQ(SourceImageFor(Icon128(), 24), nullptr) << "24 is no whole multiple of 16 or 32";
}

TEST(IconExport, PngKeepsEveryPixelAndItsTransparency) {
  ScopedWorkDir dir;
  for (const IconImage& image : Icon128()) {
    SCOPED_TRACE(image.width);
    const IconImage large = Upscale(image, 3);
    const std::string path = (dir.Path() / "icon.png").string();
    std::string error;
    ASSERT_TRUE(WritePng(large, path, &error)) << error;

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&png, path.c_str()));
    png.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB, as the icon keeps its pixels
    // PNG_IMAGE_SIZE counts bytes for the requested format, and four bytes per BGRA pixel give the
    // pixel count; the zero row stride below lets libpng derive it from the width.
    std::vector<std::uint32_t> pixels(PNG_IMAGE_SIZE(png) / 4);
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(static_cast<int>(png.width), large.width);
    EXPECT_EQ(static_cast<int>(png.height), large.height);
    EXPECT_EQ(pixels, large.pixels);
    // Alpha is the top byte, and front() is the top-left pixel.
    EXPECT_EQ(pixels.front() >> 24, 0u) << "the corner stays transparent";
  }
}

TEST(IconExport, SvgDrawsEachOpaquePixelInItsColourAndNothingElse) {
  const IconImage& image = Icon128().front();
  const std::string svg = SvgOf(image);
  EXPECT_NE(svg.find("viewBox=\"0 0 32 32\""), std::string::npos);
  EXPECT_NE(svg.find("shape-rendering=\"crispEdges\""), std::string::npos);

  // Zero marks undrawn, matching what transparent pixels become in expected.
  std::vector<std::uint32_t> drawn(image.pixels.size(), 0);
  std::istringstream lines(svg);
  int rects = 0;
  int others = 0;
  for (std::string line; std::getline(lines, line);) {
    int x = 0, y = 0, width = 0, end = 0;
    unsigned colour = 0;
    // %n is not counted in the result, so 4 means every field matched, and end equal to the line
    // length rejects trailing text.
    if (std::sscanf(line.c_str(), R"(  <rect x="%d" y="%d" width="%d" height="1" fill="#%6X"/>%n)", &x, &y, &width,
                    &colour, &end) != 4 ||
        static_cast<std::size_t>(end) != line.size()) {
      ++others;
      continue;
    }
    ++rects;
    // Bounds are checked before drawn is indexed.
    ASSERT_TRUE(x >= 0 && width > 0 && x + width <= image.width && y >= 0 && y < image.height) << line;
    for (int i = x; i < x + width; ++i) {
      std::uint32_t& pixel = drawn[static_cast<std::size_t>(y) * image.width + i];
      EXPECT_EQ(pixel, 0u) << "drawn twice at " << i << "," << y;
      // fill carries no alpha, so each drawn pixel is taken as fully opaque; any source pixel with
      // partial alpha would then differ from expected.
      pixel = 0xFF000000u | colour;
    }
  }
  EXPECT_GT(rects, 0);
  EXPECT_EQ(others, 3) << "nothing but rectangles between the declaration, <svg ...> and </svg>";
  std::vector<std::uint32_t> expected = image.pixels;
  for (std::uint32_t& pixel : expected)
    if ((pixel >> 24) == 0) pixel = 0;  // transparent: left out
  EXPECT_EQ(drawn, expected);
}

}  // namespace

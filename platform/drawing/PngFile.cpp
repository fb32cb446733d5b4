/*
 * Encodes pixels to PNG with libpng into an in-memory string, then hands the bytes to
 * WriteWholeFile in one call. Because the write happens only after encoding finishes, an encoding
 * failure returns before the file is touched. Both WritePng forms share WritePixels and differ
 * only in whether alpha is kept.
 */
#include "platform/drawing/PngFile.h"

#include <cstdint>
#include <vector>

#include <png.h>

#include "platform/drawing/Surface.h"
#include "platform/files/Files.h"

namespace {

// libpng's output: the encoded bytes gather in memory.
void Append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// The output goes to a string, so there is nothing to flush.
void NothingToFlush(png_structp) {}

// Encodes width x height pixels (0xAARRGGBB, row by row from the top) as RGB or, with `alpha`,
// as RGBA, and writes the picture as every file is written.
bool WritePixels(int width, int height, const std::uint32_t* pixels, bool alpha, const std::string& path,
                 std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::string encoded;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return fail("out of memory");
  }
  // libpng reports its errors by jumping back here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return fail("cannot encode the picture");
  }
  png_set_write_fn(png, &encoded, Append, NothingToFlush);
  const std::size_t channels = alpha ? 4 : 3;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<std::size_t>(width) * channels);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* line = pixels + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      png_byte* out = row.data() + static_cast<std::size_t>(x) * channels;
      // Each 0xAARRGGBB value splits into bytes: 0xFF336699 gives R 0x33, G 0x66 and B 0x99, and A
      // 0xFF when alpha is kept.
      out[0] = static_cast<png_byte>(line[x] >> 16);
      out[1] = static_cast<png_byte>(line[x] >> 8);
      out[2] = static_cast<png_byte>(line[x]);
      if (alpha) out[3] = static_cast<png_byte>(line[x] >> 24);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  const auto written = WriteWholeFile(path, encoded);
  // When the write fails, the reason is the file writer's own text.
  if (!written && error) *error = written.error().text;
  return written.has_value();
}

}  // namespace

bool WritePng(const Surface& surface, const std::string& path, std::string* error) {
  // Surface pixels are written as RGB, so their alpha byte is dropped.
  return WritePixels(surface.Width(), surface.Height(), surface.Data(), false, path, error);
}

bool WritePng(const IconImage& image, const std::string& path, std::string* error) {
  // A mismatched pixel count is refused before encoding, because WritePixels reads exactly width x
  // height pixels.
  if (image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    if (error) *error = "the image's pixels do not match its size";
    return false;
  }
  return WritePixels(image.width, image.height, image.pixels.data(), true, path, error);
}

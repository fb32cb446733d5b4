/*
 * Makes the theme's copies of the icon: for each size in `ThemeIconSizes`, `SourceImageFor` picks
 * the largest square image whose width divides that size, and `Upscale` repeats its pixels by the
 * quotient; `SvgOf` writes any image as rectangles. Each pixel is a 32-bit value whose top byte is
 * read as alpha and whose low 24 bits are the colour.
 */
#include "packaging/IconExport.h"

#include <cstdint>
#include <cstdio>

const std::vector<int>& ThemeIconSizes() {
  static const std::vector<int> sizes = {16, 32, 48, 64, 128, 256};
  return sizes;
}

const IconImage* SourceImageFor(const std::vector<IconImage>& images, int size) {
  const IconImage* best = nullptr;
  for (const IconImage& image : images) {
    // Example: for size 48 among images of 16, 24 and 32, the 16 and the 24 divide it and the 24
    // is kept; the 32 is skipped.
    if (image.width <= 0 || image.width != image.height || size % image.width != 0) continue;
    if (!best || image.width > best->width) best = &image;
  }
  return best;
}

IconImage Upscale(const IconImage& image, int factor) {
  IconImage large;
  large.width = image.width * factor;
  large.height = image.height * factor;
  large.pixels.resize(static_cast<std::size_t>(large.width) * static_cast<std::size_t>(large.height));
  for (int y = 0; y < large.height; ++y) {
    for (int x = 0; x < large.width; ++x) {
      // Integer division maps each large pixel back to its source: with a factor of 3, x = 7 reads
      // source x = 2.
      large.pixels[static_cast<std::size_t>(y) * large.width + x] =
          image.pixels[static_cast<std::size_t>(y / factor) * image.width + x / factor];
    }
  }
  return large;
}

std::string SvgOf(const IconImage& image) {
  const std::string width = std::to_string(image.width);
  const std::string height = std::to_string(image.height);
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height +
                    "\" shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < image.height; ++y) {
    const std::uint32_t* row = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
    for (int x = 0; x < image.width;) {
      const std::uint32_t pixel = row[x];
      int run = 1;
      while (x + run < image.width && row[x + run] == pixel) ++run;
      // Fully transparent runs produce no rectangle.
      if (const std::uint32_t alpha = pixel >> 24; alpha != 0) {
        // Room for "#", six hex digits and the terminator.
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(pixel & 0xFFFFFFu));
        svg += "  <rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
               std::to_string(run) + "\" height=\"1\" fill=\"" + colour + "\"";
        // Opacity is alpha / 255 cut to five characters: alpha 128 gives "0.501".
        if (alpha != 0xFF) svg += " fill-opacity=\"" + std::to_string(alpha / 255.0).substr(0, 5) + "\"";
        svg += "/>\n";
      }
      x += run;
    }
  }
  svg += "</svg>\n";
  return svg;
}

// The desktop's copies of icon 128: PNG pictures at the theme's sizes, made by repeating each
// pixel of one of the icon's own images a whole number of times, and an SVG that draws an
// image square by square. Both are made from the icon at build time, so they cannot drift
// from it.
#pragma once

#include <string>
#include <vector>

#include "platform/drawing/Icon.h"

// The sizes installed into the icon theme, in pixels.
const std::vector<int>& ThemeIconSizes();

// The largest of `images` whose size divides `size`, or nullptr when none does.
const IconImage* SourceImageFor(const std::vector<IconImage>& images, int size);

// `image` with every pixel repeated `factor` times across and down.
IconImage Upscale(const IconImage& image, int factor);

// An SVG document of `image`, one unit a pixel: a rectangle for each run of equal pixels in a
// row, transparent pixels left out, edges kept sharp at any scale.
std::string SvgOf(const IconImage& image);

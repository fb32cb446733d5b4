// Writes a surface or an icon image as a PNG picture, through the one file writer (Files.h).
#pragma once

#include <string>

#include "platform/drawing/Icon.h"

class Surface;

// False, with the reason in `error`, when the file cannot be written.
bool WritePng(const Surface& surface, const std::string& path, std::string* error = nullptr);

// Keeps the image's transparency: an RGBA picture.
bool WritePng(const IconImage& image, const std::string& path, std::string* error = nullptr);

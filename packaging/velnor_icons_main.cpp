// velnor-icons: writes icon 128 into an icon theme folder, as the desktop finds it:
//   velnor-icons DIR NAME  ->  DIR/SIZExSIZE/apps/NAME.png for each theme size,
//                              DIR/scalable/apps/NAME.svg
// Used by the build; the icon itself is in res/.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "packaging/IconExport.h"
#include "platform/drawing/PngFile.h"
#include "res/ResourceLookup.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: velnor-icons DIR NAME" << std::endl;
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const std::string name = argv[2];
  const std::vector<IconImage>& images = LoadIconResource(IDR_MAINFRAME);
  if (images.empty()) {
    std::cerr << "velnor-icons: the program has no icon" << std::endl;
    return 1;
  }
  std::error_code ignored;
  for (const int size : ThemeIconSizes()) {
    const IconImage* source = SourceImageFor(images, size);
    if (!source) {
      std::cerr << "velnor-icons: no image of the icon scales to " << size << " pixels by a whole factor" << std::endl;
      return 1;
    }
    const std::filesystem::path folder = root / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::filesystem::create_directories(folder, ignored);
    const std::string path = (folder / (name + ".png")).string();
    std::string reason;
    if (!WritePng(Upscale(*source, size / source->width), path, &reason)) {
      std::cerr << "velnor-icons: " << path << ": " << reason << std::endl;
      return 1;
    }
  }
  // The largest image carries the most detail; the vector copy scales it to any size.
  const std::filesystem::path folder = root / "scalable" / "apps";
  std::filesystem::create_directories(folder, ignored);
  const std::filesystem::path path = folder / (name + ".svg");
  std::ofstream svg(path, std::ios::binary);
  svg << SvgOf(images.front());
  svg.close();
  if (!svg) {
    std::cerr << "velnor-icons: cannot write " << path.string() << std::endl;
    return 1;
  }
  return 0;
}

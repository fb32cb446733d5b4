// A patch keeps the pixels of its rectangle that lie on the surface and puts them back exactly,
// whatever was drawn over them meanwhile.
#include <gtest/gtest.h>

#include <vector>

#include "platform/drawing/SurfacePatch.h"

namespace {

std::vector<std::uint32_t> Pixels(const Surface& surface) {
  return {surface.Data(), surface.Data() + static_cast<std::size_t>(surface.Width()) * surface.Height()};
}

TEST(SurfacePatch, PutsBackWhatItKeptAndNothingElse) {
  Surface surface(8, 6, RGB(10, 20, 30));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) surface.SetPixel(x, y, RGB(x, y, 7));
  const std::vector<std::uint32_t> before = Pixels(surface);

  for (const RECT area : {RECT{2, 1, 5, 4}, RECT{-3, -2, 2, 3}, RECT{6, 4, 12, 9}, RECT{0, 0, 8, 6}}) {
    const SurfacePatch patch(surface, area);
    EXPECT_EQ(patch.Area(), Intersect(area, RECT{0, 0, 8, 6}));
    surface.Fill(area, RGB(255, 0, 255));
    patch.PutBack(surface);
    EXPECT_EQ(Pixels(surface), before) << area.left << "," << area.top;
  }

  // Outside the patch, what was drawn stays.
  const SurfacePatch patch(surface, {1, 1, 3, 3});
  surface.Fill({0, 0, 8, 6}, RGB(1, 1, 1));
  patch.PutBack(surface);
  EXPECT_EQ(surface.GetPixel(1, 1), RGB(1, 1, 7));
  EXPECT_EQ(surface.GetPixel(2, 2), RGB(2, 2, 7));
  EXPECT_EQ(surface.GetPixel(3, 3), RGB(1, 1, 1));
  EXPECT_EQ(surface.GetPixel(0, 0), RGB(1, 1, 1));

  // A patch wholly off the surface keeps and puts back nothing.
  const SurfacePatch off(surface, {20, 20, 30, 30});
  EXPECT_TRUE(IsEmpty(off.Area()));
  off.PutBack(surface);
}

}  // namespace

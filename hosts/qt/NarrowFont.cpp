#include "hosts/qt/NarrowFont.h"

// Returns a copy of the font with its width stretch set to 75.
QFont NarrowFont(QFont font) {
  font.setStretch(75);
  return font;
}

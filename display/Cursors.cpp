/*
 * Holds two optional sample positions and which one is active. Set and ChooseNearer pick the
 * active cursor, MoveActive steps it, and Limit pulls both back when the sample count shrinks.
 */
#include "display/Cursors.h"

#include <algorithm>
#include <cstdlib>

void PlotCursors::Set(CursorName name, int sample) {
  Slot(name) = sample;
  active_ = name;
}

void PlotCursors::Clear() {
  a_.reset();
  b_.reset();
  active_ = CursorName::A;
}

void PlotCursors::ChooseNearer(int sample) {
  if (!BothSet()) return;
  const int toA = std::abs(*a_ - sample);
  const int toB = std::abs(*b_ - sample);
  if (toA != toB) active_ = toA < toB ? CursorName::A : CursorName::B;
}

bool PlotCursors::MoveActive(int delta, int count) {
  if (count <= 0 || !AnySet()) return false;
  // If the active cursor is unset, A is taken when set, otherwise B.
  if (!Slot(active_)) active_ = a_ ? CursorName::A : CursorName::B;
  std::optional<int>& cursor = Slot(active_);
  // With count 250, cursor 248 and delta +5, the result is 249.
  cursor = std::clamp(*cursor + delta, 0, count - 1);
  return true;
}

void PlotCursors::Limit(int count) {
  if (count <= 0) return;
  for (std::optional<int>* cursor : {&a_, &b_})
    if (*cursor && **cursor > count - 1) *cursor = count - 1;
}

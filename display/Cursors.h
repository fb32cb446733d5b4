// The plot's two cursors: A, set by a click, and B, set by a shift-click, each a sample
// position; the arrow keys move one of them, the active one.
#pragma once

#include <optional>

enum class CursorName { A, B };

class PlotCursors {
 public:
  // Sets the cursor at `sample`; it becomes the active one.
  void Set(CursorName name, int sample);
  void Clear();
  std::optional<int> At(CursorName name) const { return name == CursorName::A ? a_ : b_; }
  bool AnySet() const { return a_ || b_; }
  bool BothSet() const { return a_ && b_; }
  CursorName Active() const { return active_; }

  // The pointer is over `sample`: the set cursor nearer to it becomes the active one (on a tie
  // the active one stays). Keys then keep moving that one, wherever it passes.
  void ChooseNearer(int sample);
  // Moves the active cursor (or the only one set) by `delta` samples, kept within 0..count-1.
  // False when no cursor is set or there are no samples.
  bool MoveActive(int delta, int count);
  // Brings cursors past the last of `count` samples back to it (count 0 leaves them).
  void Limit(int count);

 private:
  std::optional<int>& Slot(CursorName name) { return name == CursorName::A ? a_ : b_; }

  std::optional<int> a_;
  std::optional<int> b_;
  CursorName active_ = CursorName::A;
};

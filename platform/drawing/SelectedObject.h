// A pen or brush selected into a drawing context for one scope: the one selected before is
// selected again when the scope ends, on every path out of it. The object must outlive the
// selection, so it is declared before it.
#pragma once

#include "platform/drawing/DeviceContext.h"

template <class Object>
class SelectedObject {
 public:
  SelectedObject(CDC& dc, Object& object) : dc_(dc), previous_(dc.SelectObject(&object)) {}
  ~SelectedObject() { dc_.SelectObject(previous_); }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  CDC& dc_;
  Object* previous_;
};

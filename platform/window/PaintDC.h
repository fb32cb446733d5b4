// Drawing contexts on a window: CPaintDC is the one a WM_PAINT handler makes: it begins the
// paint (takes the repaint area and erases it when the invalidation asked for that) and ends it
// when it goes out of scope.
#pragma once

#include "platform/drawing/DeviceContext.h"
#include "platform/process/Types.h"

class CWnd;

class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC() override;

 private:
  struct Begun {
    RECT area{};
    bool erase = false;
  };
  static Begun BeginPaint(CWnd* window);
  CPaintDC(CWnd* window, Begun begun);

  CWnd& window_;
};

// A context for drawing on a window's client area outside WM_PAINT, limited to `area`; what it
// drew is shown when it goes out of scope.
class CClientDC : public CDC {
 public:
  CClientDC(CWnd* window, const RECT& area);
  ~CClientDC() override;

 private:
  CWnd& window_;
};

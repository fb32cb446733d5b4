/*
 * Binds drawing contexts to a top-level window's surface: CPaintDC takes the window's pending
 * update as its area and sends WM_ERASEBKGND when asked, and both contexts report what they drew
 * to the host window when destroyed.
 */
#include "platform/window/PaintDC.h"

#include <cassert>

#include "platform/window/Runtime.h"
#include "platform/window/Wnd.h"

namespace {

Surface& SurfaceOf(CWnd* window) {
  assert(window && window->GetSurface() && "painting needs a top-level window");
  return *window->GetSurface();
}

}  // namespace

CPaintDC::Begun CPaintDC::BeginPaint(CWnd* window) {
  auto update = Runtime::Current().Queue().TakeUpdate(window->m_hWnd);
  // Without a pending update the area stays all zero and nothing is erased.
  if (!update) return {};
  return {update->rect, update->erase};
}

CPaintDC::CPaintDC(CWnd* window) : CPaintDC(window, BeginPaint(window)) {}

CPaintDC::CPaintDC(CWnd* window, Begun begun) : CDC(SurfaceOf(window), begun.area), window_(*window) {
  // This context travels as wParam, which the EraseBkgnd map entry casts back to CDC*.
  if (begun.erase && !IsEmpty(GetClipBox()))
    window_.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<CDC*>(this)));
}

CPaintDC::~CPaintDC() {
  if (HostWindow* host = window_.GetHostWindow(); host && !IsEmpty(GetClipBox())) host->SurfacePainted(GetClipBox());
}

CClientDC::CClientDC(CWnd* window, const RECT& area) : CDC(SurfaceOf(window), area), window_(*window) {}

CClientDC::~CClientDC() {
  if (HostWindow* host = window_.GetHostWindow(); host && !IsEmpty(GetClipBox())) host->SurfacePainted(GetClipBox());
}

// The window's context menu (a right click anywhere on it): the system menu's entries, for
// which Linux window managers have no place of their own, then the window's own entries.
// Every entry of the menu is added here.
#pragma once

class CWnd;
class LabSession;
class QPoint;
class QWidget;

// Shows the context menu of `window` (shown as `widget`) at `globalPos` and carries out the
// entry chosen; `lab`, when one runs, gives the broker's state.
void ShowContextMenu(CWnd& window, QWidget& widget, const QPoint& globalPos, const LabSession* lab);

// "Repeat sweep...": asks how often to sweep and how many times, and starts the schedule.
#pragma once

class CWnd;
class QWidget;

void AskRepeatSweep(CWnd& window, QWidget& widget);

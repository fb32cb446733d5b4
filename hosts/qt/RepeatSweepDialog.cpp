/*
 * Asks for a sweep interval and a sweep count in a dialog modal to `widget` and, on OK, posts
 * WM_REPEAT_SWEEPS to `window` with the interval's count and the number of sweeps; Cancel posts
 * nothing.
 */
#include "hosts/qt/RepeatSweepDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "platform/window/Wnd.h"
#include "schedule/SweepSchedule.h"

void AskRepeatSweep(CWnd& window, QWidget& widget) {
  QDialog dialog(&widget);
  dialog.setWindowTitle("Repeat sweep");
  QFormLayout layout(&dialog);
  QLineEdit every("10m");
  every.setToolTip("90, 90s, 10m or 2h; at least a second");
  QSpinBox sweeps;
  sweeps.setRange(0, 1000000);
  // Zero, the lowest value, shows as "until stopped" and is posted as 0.
  sweeps.setSpecialValueText("until stopped");
  QLabel note("The sweeps start at once; each writes \"SensorAllData.txt\" and shows no box.");
  note.setWordWrap(true);
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout.addRow("Every:", &every);
  layout.addRow("Sweeps:", &sweeps);
  layout.addRow(&note);
  layout.addRow(&buttons);
  QObject::connect(&buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(&buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // OK only for an interval the command line would take.
  QObject::connect(&every, &QLineEdit::textChanged, [&](const QString& text) {
    buttons.button(QDialogButtonBox::Ok)->setEnabled(ParseRepeatInterval(text.toStdString()).has_value());
  });
  const bool chosen = dialog.exec() == QDialog::Accepted;
  // Gives activation back to the window the dialog was modal to, whether or not it was accepted.
  widget.activateWindow();
  if (!chosen) return;
  // Parsed again from the final text; a text that does not parse posts nothing.
  const auto interval = ParseRepeatInterval(every.text().toStdString());
  if (!interval) return;
  window.PostMessage(WM_REPEAT_SWEEPS, static_cast<WPARAM>(interval->count()), static_cast<LPARAM>(sweeps.value()));
}

/*
 * Builds the trend's controls above a TrendView and passes their edits on to one callback. When
 * sensor editing finishes or a new figure is chosen, the panel calls whatever SetOnChanged set, if
 * anything; the panel itself never reads the history or fills the trend. Both buttons go through
 * AskAndWrite, which asks for a path and hands it to SavePicture or ExportCsv through a member
 * pointer. Both writers report failure the same way: false plus a reason, which is then shown in a
 * warning box.
 */
#include "hosts/qt/TrendPanel.h"

#include <algorithm>

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "hosts/qt/HistoryFields.h"
#include "hosts/qt/TrendView.h"
#include "hosts/qt/trend/FrameFigures.h"
#include "platform/files/Files.h"

TrendPanel::TrendPanel(QWidget* parent) : QWidget(parent) {
  sensors_ = new QLineEdit(this);
  sensors_->setObjectName("trendSensors");
  sensors_->setPlaceholderText("sensors, e.g. 5, A");
  figure_ = new QComboBox(this);
  figure_->setObjectName("figure");
  // The chooser's index is the Figure's value, and ChosenFigure relies on this; it holds while the
  // enum's order and kFigureCount match.
  for (int f = 0; f < kFigureCount; ++f) figure_->addItem(FigureName(static_cast<Figure>(f)));
  auto* savePicture = new QPushButton("Save picture...", this);
  savePicture->setObjectName("savePicture");
  auto* exportCsv = new QPushButton("Export CSV...", this);
  exportCsv->setObjectName("exportCsv");
  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel("Trend of sensors:", this));
  controls->addWidget(sensors_);
  controls->addWidget(figure_);
  controls->addStretch(1);
  controls->addWidget(savePicture);
  controls->addWidget(exportCsv);
  trend_ = new TrendView(this);
  trend_->setObjectName("trend");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(controls);
  layout->addWidget(trend_, 1);

  // Both edits share one lambda that reads changed_ when it is called, so a callback set after
  // construction is still found; an unset one is skipped.
  const auto changed = [this] {
    if (changed_) changed_();
  };
  connect(sensors_, &QLineEdit::editingFinished, this, changed);
  connect(figure_, &QComboBox::currentIndexChanged, this, changed);
  connect(savePicture, &QPushButton::clicked, this,
          [this] { AskAndWrite("Save picture", "PNG pictures (*.png)", &TrendPanel::SavePicture); });
  connect(exportCsv, &QPushButton::clicked, this,
          [this] { AskAndWrite("Export CSV", "CSV files (*.csv)", &TrendPanel::ExportCsv); });
}

std::string TrendPanel::Sensors() const { return SensorsIn(sensors_->text()); }

namespace {

// Copies the error text into `reason` only on failure; on success `reason` is left as it was.
bool Written(const ErrorOr<void>& written, std::string* reason) {
  if (!written) *reason = written.error().text;
  return written.has_value();
}

}  // namespace

// currentIndex is -1 when the box has no current item; clamping to 0 then gives SumOfSquares.
Figure TrendPanel::ChosenFigure() const { return static_cast<Figure>(std::max(figure_->currentIndex(), 0)); }

bool TrendPanel::SavePicture(const std::string& path, std::string* reason) {
  // Encoded in memory, then written whole or not at all.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // grab renders the view as it is on screen now, so the picture shows the span and size currently
  // shown.
  if (!trend_->grab().toImage().save(&buffer, "PNG")) {
    *reason = "the picture could not be encoded";
    return false;
  }
  return Written(WriteWholeFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
                 reason);
}

bool TrendPanel::ExportCsv(const std::string& path, std::string* reason) {
  // ShownCsv covers only the span the view shows, not the whole series.
  return Written(WriteWholeFile(path, trend_->ShownCsv()), reason);
}

// The dialog and the box belong to the history window, as the window's own would.
void TrendPanel::AskAndWrite(const QString& title, const QString& filter, WriteTo write) {
  const QString path = QFileDialog::getSaveFileName(window(), title, QString(), filter);
  // An empty path means the dialog was cancelled; nothing is written and no box is shown.
  if (path.isEmpty()) return;
  std::string reason;
  // encodeName turns the path into the local 8-bit file name, which is what the std::string
  // writers take.
  if (!(this->*write)(QFile::encodeName(path).toStdString(), &reason))
    QMessageBox::warning(window(), "Velnor", "Cannot write \"" + path + "\": " + QString::fromStdString(reason));
}

/*
 * Builds the history window and drives it from its fields. Refresh opens the history file into
 * pages_, then ApplyFilter feeds the typed selection to the table model and ApplyTrend feeds a
 * selection with the trend panel's sensors to the trend view. Choosing a row plots its frame and
 * enables "Compare with latest", which hands the frame to showOverlay_; closing the window takes
 * that overlay away again. Both Apply methods return at once while pages_ is not open.
 */
#include "hosts/qt/HistoryWindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "history/HistoryFile.h"
#include "history/HistoryOptions.h"
#include "hosts/qt/FramePlot.h"
#include "hosts/qt/HistoryFields.h"
#include "hosts/qt/HistoryModel.h"
#include "hosts/qt/TrendPanel.h"
#include "hosts/qt/TrendView.h"
#include "vocabulary/Sensor.h"
#include "vocabulary/TimeText.h"
#include "vocabulary/Words.h"

namespace {

// Item 0 of the outcome box; TypedSelection reads index 0 as no outcome filter, so this entry must
// stay first.
constexpr const char* kEveryOutcome = "Every outcome";

// A caption like "Sensor 5, <local time>, 120 samples", where the count is frame[0], or 0 for an
// empty frame.
QString FrameCaption(const ExchangeRow& entry) {
  return QString("Sensor %1, %2, %3 samples")
      .arg(QChar(entry.sensor))
      .arg(QString::fromStdString(LocalText(entry.requestedNs)))
      .arg(entry.frame.empty() ? 0 : entry.frame[0]);
}

}  // namespace

std::string HistoryPathForView(const HistoryOptions& options) {
  // An empty --history path means the default file.
  return options.path.empty() ? DefaultHistoryPath() : options.path;
}

HistoryWindow::HistoryWindow(std::string path, ShowOverlay showOverlay, QWidget* parent)
    : QWidget(parent, Qt::Window), path_(std::move(path)), showOverlay_(std::move(showOverlay)) {
  setObjectName("history");
  setWindowTitle("History - " + QString::fromStdString(path_));
  // Qt deletes the window once it is closed, so a pointer the caller keeps dangles after that.
  setAttribute(Qt::WA_DeleteOnClose);

  status_ = new QLabel(this);
  status_->setObjectName("status");
  sensors_ = new QLineEdit(this);
  sensors_->setObjectName("sensors");
  sensors_->setPlaceholderText("every sensor (e.g. 5, A)");
  outcome_ = new QComboBox(this);
  outcome_->setObjectName("outcome");
  outcome_->addItem(kEveryOutcome);
  // The filter matches on the item's text, so these entries are the outcome names themselves.
  for (const char* outcome : ExchangeOutcomes()) outcome_->addItem(outcome);
  since_ = new QLineEdit(this);
  since_->setObjectName("since");
  since_->setPlaceholderText("since, e.g. 2026-12-12T14:00");
  until_ = new QLineEdit(this);
  until_->setObjectName("until");
  until_->setPlaceholderText("until");
  auto* refresh = new QPushButton("Refresh", this);

  auto* filters = new QHBoxLayout;
  filters->addWidget(new QLabel("Sensors:", this));
  filters->addWidget(sensors_);
  filters->addWidget(new QLabel("Outcome:", this));
  filters->addWidget(outcome_);
  filters->addWidget(new QLabel("Since:", this));
  filters->addWidget(since_);
  filters->addWidget(new QLabel("Until:", this));
  filters->addWidget(until_);
  filters->addWidget(refresh);

  model_ = new HistoryModel(this);
  table_ = new QTableView(this);
  table_->setObjectName("exchanges");
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  // Fixed rows: the view never asks each of a million rows for its height.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Row height is one line of the table's font plus 6 pixels.
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->horizontalHeader()->setStretchLastSection(true);
  // One width in pixels per column, in the Column enum's order; the last column also stretches to
  // fill the view.
  const int widths[HistoryModel::kColumns] = {170, 50, 130, 50, 60, 50, 80, 50, 100};
  for (int column = 0; column < HistoryModel::kColumns; ++column) table_->setColumnWidth(column, widths[column]);

  plot_ = new FramePlot(this);
  plot_->setObjectName("frame");
  compare_ = new QPushButton("Compare with latest", this);
  compare_->setObjectName("compare");
  // Off until RowChosen finds a row with a frame.
  compare_->setEnabled(false);
  auto* frameSide = new QVBoxLayout;
  frameSide->addWidget(plot_, 1);
  frameSide->addWidget(compare_);

  trendPanel_ = new TrendPanel(this);
  // The trend view belongs to the panel; trend_ points into it for SetOnPicked and the Trend
  // accessor.
  trend_ = trendPanel_->Trend();

  auto* upper = new QWidget(this);
  auto* upperLayout = new QHBoxLayout(upper);
  upperLayout->setContentsMargins(0, 0, 0, 0);
  // Stretch factors 3 and 1 give the table three quarters of the upper area's width and the frame
  // side one quarter.
  upperLayout->addWidget(table_, 3);
  upperLayout->addLayout(frameSide, 1);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(upper);
  splitter->addWidget(trendPanel_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filters);
  layout->addWidget(splitter, 1);
  layout->addWidget(status_);
  resize(1000, 700);

  // The text fields apply on Enter or loss of focus, not on every keystroke, since each apply
  // rebuilds the model.
  connect(sensors_, &QLineEdit::editingFinished, this, [this] { ApplyFilter(); });
  connect(since_, &QLineEdit::editingFinished, this, [this] { ApplyFilter(); });
  connect(until_, &QLineEdit::editingFinished, this, [this] { ApplyFilter(); });
  connect(outcome_, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
  connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });
  // currentRowChanged comes from clicks, keyboard moves and SelectExchange alike, so each of them
  // replots the frame.
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { RowChosen(); });
  connect(compare_, &QPushButton::clicked, this, [this] { CompareWithLatest(); });
  trendPanel_->SetOnChanged([this] { ApplyTrend(); });
  // The trend reads with its own sensors and no outcome filter, so a picked point can name an
  // exchange the table's filter leaves out; then only the status line says so.
  trend_->SetOnPicked([this](std::int64_t id) {
    if (!SelectExchange(id)) status_->setText(QString("Exchange %1 is not among the rows the filter takes").arg(id));
  });

  // The first read comes after every connection is made, so the table and status show the file as
  // soon as the window opens.
  Refresh();
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::Refresh() {
  std::string reason;
  // A fresh open each time, so rows written since the last one become visible.
  pages_ = HistoryPages::Open(path_, &reason);
  if (!pages_) {
    // With no history the table is emptied, and both Apply methods return at once until a later
    // Refresh opens it.
    model_->Show(nullptr, {});
    status_->setText(QString::fromStdString("Cannot read the history " + path_ + ": " + reason));
    return;
  }
  ApplyFilter();
  ApplyTrend();
}

ExchangeFilter HistoryWindow::TypedSelection(bool* valid) {
  ExchangeFilter selection;
  selection.sensors = SensorsIn(sensors_->text());
  // Index 0 is "Every outcome", which leaves outcomes empty; any other choice filters on exactly
  // that one outcome.
  if (outcome_->currentIndex() > 0) selection.outcomes.push_back(outcome_->currentText().toStdString());
  // Both times share `valid`, so either bad field turns it false; a field that does not parse
  // gives nullopt, the same as an empty one, so that bound is dropped.
  selection.sinceNs = TimeIn(since_->text(), valid);
  selection.untilNs = TimeIn(until_->text(), valid);
  return selection;
}

void HistoryWindow::ApplyFilter() {
  if (!pages_) return;
  bool valid = true;
  const ExchangeFilter selection = TypedSelection(&valid);
  model_->Show(pages_.get(), selection);
  // A new selection leaves the chosen frame meaningless, so the plot and the compare button are
  // cleared.
  plot_->SetFrame({}, {});
  compare_->setEnabled(false);
  // rowCount is capped at the int range, so this count is too.
  QString text = QString("%1 exchanges").arg(model_->rowCount());
  if (!valid) text += " (a time that is not ISO 8601 is left out, e.g. 2026-12-12T14:03)";
  // A read error met while counting is appended to the count rather than replacing it.
  if (!pages_->LastError().empty()) text += " - " + QString::fromStdString(pages_->LastError());
  status_->setText(text);
}

void HistoryWindow::ApplyTrend() {
  if (!pages_) return;
  bool valid = true;
  // The trend keeps the typed time span but takes its sensors from the trend panel and drops the
  // outcome filter.
  ExchangeFilter selection = TypedSelection(&valid);
  selection.sensors = trendPanel_->Sensors();
  selection.outcomes.clear();
  TrendSeries series;
  const Figure figure = trendPanel_->ChosenFigure();
  // With no sensor chosen the trend gets an empty series instead of a read.
  if (!selection.sensors.empty()) ReadTrend(*pages_, selection, figure, series);
  trend_->SetSeries(std::move(series), figure);
}

bool HistoryWindow::SelectExchange(std::int64_t id) {
  const auto row = model_->RowOf(id);
  if (!row) return false;
  const QModelIndex index = model_->index(*row, 0);
  // ClearAndSelect with Rows selects the whole row and makes it current, which reaches RowChosen
  // through currentRowChanged.
  table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  table_->scrollTo(index, QAbstractItemView::PositionAtCenter);
  return true;
}

void HistoryWindow::RowChosen() {
  const QModelIndex current = table_->selectionModel()->currentIndex();
  // Entry's pointer is only good until the model is next asked for a row, so it is used here
  // without another model call between.
  const ExchangeRow* entry = current.isValid() ? model_->Entry(current.row()) : nullptr;
  if (!entry || entry->frame.empty()) {
    plot_->SetFrame(
        {}, entry ? QString("Exchange %1: %2, no frame").arg(entry->id).arg(QString::fromStdString(entry->outcome))
                  : QString());
    compare_->setEnabled(false);
    return;
  }
  plot_->SetFrame(entry->frame, FrameCaption(*entry));
  // Comparing needs both an overlay callback and a sensor that SensorFromChar knows, since the
  // overlay is keyed by that sensor number.
  compare_->setEnabled(showOverlay_ != nullptr && SensorFromChar(entry->sensor) >= 0);
}

void HistoryWindow::CompareWithLatest() {
  const QModelIndex current = table_->selectionModel()->currentIndex();
  const ExchangeRow* entry = current.isValid() ? model_->Entry(current.row()) : nullptr;
  // The same checks as RowChosen, since this method is public and may be called with no fitting
  // row chosen.
  if (!showOverlay_ || !entry || entry->frame.empty() || SensorFromChar(entry->sensor) < 0) return;
  showOverlay_(CompareOverlay{SensorFromChar(entry->sensor), entry->frame});
  // Recorded so closeEvent takes away only an overlay this window laid.
  overlayShown_ = true;
}

void HistoryWindow::closeEvent(QCloseEvent* event) {
  // The frame laid over the compare view goes with the window that laid it there.
  if (overlayShown_ && showOverlay_) showOverlay_(std::nullopt);
  overlayShown_ = false;
  QWidget::closeEvent(event);
}

// The trend panel holds the figure and series, so both saves go to it.
bool HistoryWindow::SaveTrendPicture(const std::string& path, std::string* reason) {
  return trendPanel_->SavePicture(path, reason);
}

bool HistoryWindow::ExportTrendCsv(const std::string& path, std::string* reason) {
  return trendPanel_->ExportCsv(path, reason);
}

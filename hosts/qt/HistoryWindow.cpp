#include "hosts/qt/HistoryWindow.h"

#include <algorithm>

#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "app/Sensors.h"
#include "history/FrameFigures.h"
#include "history/HistoryFile.h"
#include "history/HistoryOptions.h"
#include "hosts/qt/HistoryModel.h"
#include "hosts/qt/TrendView.h"
#include "platform/Files.h"

namespace {

constexpr const char* kEveryOutcome = "Every outcome";

// The sensors named in `text`: '0'..'9' and 'A'..'T' in either case, anything else (commas,
// spaces) between them ignored; each once, in the order typed.
std::string SensorsIn(const QString& text) {
  std::string sensors;
  for (const QChar c : text) {
    const char upper = static_cast<char>(c.toUpper().toLatin1());
    if (SensorFromChar(upper) >= 0 && sensors.find(upper) == std::string::npos) sensors += upper;
  }
  return sensors;
}

// An ISO 8601 date and time ("2026-12-12", "2026-12-12T14:03", with "Z" or an offset, or
// local time without); nullopt for an empty field; `valid` false for anything else.
std::optional<std::int64_t> TimeIn(const QString& text, bool* valid) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
  if (!time.isValid()) {
    *valid = false;
    return std::nullopt;
  }
  return time.toMSecsSinceEpoch() * 1000000;
}

QString FrameCaption(const ExchangeEntry& entry) {
  return QString("Sensor %1, %2, %3 samples")
      .arg(QChar(entry.sensor))
      .arg(QDateTime::fromMSecsSinceEpoch(entry.requestedNs / 1000000).toString("yyyy-MM-dd HH:mm:ss.zzz"))
      .arg(entry.frame.empty() ? 0 : entry.frame[0]);
}

}  // namespace

std::string HistoryPathForView() {
  const HistoryOptions& options = HistoryOptions::Process();
  return options.path.empty() ? DefaultHistoryPath() : options.path;
}

FramePlot::FramePlot(QWidget* parent) : QWidget(parent) { setMinimumSize(200, 120); }

void FramePlot::SetFrame(std::vector<std::uint8_t> frame, QString caption) {
  frame_ = std::move(frame);
  caption_ = std::move(caption);
  update();
}

void FramePlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const QRect plot = rect().adjusted(4, 18, -4, -4);
  painter.setPen(QColor(100, 100, 100));
  for (int level = 0; level <= 256; level += 64) {
    const int y = plot.bottom() - level * (plot.height() - 1) / 256;
    painter.drawLine(plot.left(), y, plot.right(), y);
  }
  painter.setPen(Qt::white);
  painter.drawText(rect().adjusted(4, 2, -4, 0), Qt::AlignLeft | Qt::AlignTop,
                   caption_.isEmpty() ? QString("Choose an exchange with a frame") : caption_);
  if (frame_.size() < 2) return;
  const std::size_t n = std::min({static_cast<std::size_t>(frame_[0]), std::size_t{254}, frame_.size() - 1});
  QVector<QPoint> line;
  for (std::size_t k = 0; k < n; ++k) {
    const int x = plot.left() + static_cast<int>(k * static_cast<std::size_t>(plot.width() - 1) / 253);
    const int y = plot.bottom() - frame_[k + 1] * (plot.height() - 1) / 255;
    line.append(QPoint(x, y));
  }
  painter.setPen(QPen(QColor(255, 0, 0), 2));
  if (line.size() == 1) painter.drawPoint(line.front());
  painter.drawPolyline(line.data(), static_cast<int>(line.size()));
}

HistoryWindow::HistoryWindow(std::string path, ShowOverlay showOverlay, QWidget* parent)
    : QWidget(parent, Qt::Window), path_(std::move(path)), showOverlay_(std::move(showOverlay)) {
  setObjectName("history");
  setWindowTitle("History - " + QString::fromStdString(path_));
  setAttribute(Qt::WA_DeleteOnClose);

  status_ = new QLabel(this);
  status_->setObjectName("status");
  sensors_ = new QLineEdit(this);
  sensors_->setObjectName("sensors");
  sensors_->setPlaceholderText("every sensor (e.g. 5, A)");
  outcome_ = new QComboBox(this);
  outcome_->setObjectName("outcome");
  outcome_->addItem(kEveryOutcome);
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
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->horizontalHeader()->setStretchLastSection(true);
  const int widths[HistoryModel::kColumns] = {170, 50, 130, 50, 60, 50, 80, 50, 100};
  for (int column = 0; column < HistoryModel::kColumns; ++column) table_->setColumnWidth(column, widths[column]);

  plot_ = new FramePlot(this);
  plot_->setObjectName("frame");
  compare_ = new QPushButton("Compare with latest", this);
  compare_->setObjectName("compare");
  compare_->setEnabled(false);
  auto* frameSide = new QVBoxLayout;
  frameSide->addWidget(plot_, 1);
  frameSide->addWidget(compare_);

  trendSensors_ = new QLineEdit(this);
  trendSensors_->setObjectName("trendSensors");
  trendSensors_->setPlaceholderText("sensors, e.g. 5, A");
  figure_ = new QComboBox(this);
  figure_->setObjectName("figure");
  for (int f = 0; f < kFigureCount; ++f) figure_->addItem(FigureName(static_cast<Figure>(f)));
  auto* savePicture = new QPushButton("Save picture...", this);
  savePicture->setObjectName("savePicture");
  auto* exportCsv = new QPushButton("Export CSV...", this);
  exportCsv->setObjectName("exportCsv");
  auto* trendControls = new QHBoxLayout;
  trendControls->addWidget(new QLabel("Trend of sensors:", this));
  trendControls->addWidget(trendSensors_);
  trendControls->addWidget(figure_);
  trendControls->addStretch(1);
  trendControls->addWidget(savePicture);
  trendControls->addWidget(exportCsv);
  trend_ = new TrendView(this);
  trend_->setObjectName("trend");

  auto* upper = new QWidget(this);
  auto* upperLayout = new QHBoxLayout(upper);
  upperLayout->setContentsMargins(0, 0, 0, 0);
  upperLayout->addWidget(table_, 3);
  upperLayout->addLayout(frameSide, 1);
  auto* lower = new QWidget(this);
  auto* lowerLayout = new QVBoxLayout(lower);
  lowerLayout->setContentsMargins(0, 0, 0, 0);
  lowerLayout->addLayout(trendControls);
  lowerLayout->addWidget(trend_, 1);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(upper);
  splitter->addWidget(lower);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filters);
  layout->addWidget(splitter, 1);
  layout->addWidget(status_);
  resize(1000, 700);

  connect(sensors_, &QLineEdit::editingFinished, this, [this] { ApplyFilter(); });
  connect(since_, &QLineEdit::editingFinished, this, [this] { ApplyFilter(); });
  connect(until_, &QLineEdit::editingFinished, this, [this] { ApplyFilter(); });
  connect(outcome_, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
  connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { RowChosen(); });
  connect(compare_, &QPushButton::clicked, this, [this] { CompareWithLatest(); });
  connect(trendSensors_, &QLineEdit::editingFinished, this, [this] { ApplyTrend(); });
  connect(figure_, &QComboBox::currentIndexChanged, this, [this] { ApplyTrend(); });
  connect(savePicture, &QPushButton::clicked, this, [this] { AskAndSavePicture(); });
  connect(exportCsv, &QPushButton::clicked, this, [this] { AskAndExportCsv(); });
  trend_->SetOnPicked([this](std::int64_t id) {
    if (!SelectExchange(id)) status_->setText(QString("Exchange %1 is not among the rows the filter takes").arg(id));
  });

  Refresh();
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::Refresh() {
  std::string reason;
  pages_ = HistoryPages::Open(path_, &reason);
  if (!pages_) {
    model_->Show(nullptr, {});
    status_->setText(QString::fromStdString("Cannot read the history " + path_ + ": " + reason));
    return;
  }
  ApplyFilter();
  ApplyTrend();
}

ExchangeSelection HistoryWindow::TypedSelection(bool* valid) {
  ExchangeSelection selection;
  selection.sensors = SensorsIn(sensors_->text());
  if (outcome_->currentIndex() > 0) selection.outcomes.push_back(outcome_->currentText().toStdString());
  selection.sinceNs = TimeIn(since_->text(), valid);
  selection.untilNs = TimeIn(until_->text(), valid);
  return selection;
}

void HistoryWindow::ApplyFilter() {
  if (!pages_) return;
  bool valid = true;
  const ExchangeSelection selection = TypedSelection(&valid);
  model_->Show(pages_.get(), selection);
  plot_->SetFrame({}, {});
  compare_->setEnabled(false);
  QString text = QString("%1 exchanges").arg(model_->rowCount());
  if (!valid) text += " (a time that is not ISO 8601 is left out, e.g. 2026-12-12T14:03)";
  if (!pages_->LastError().empty()) text += " - " + QString::fromStdString(pages_->LastError());
  status_->setText(text);
}

void HistoryWindow::ApplyTrend() {
  if (!pages_) return;
  bool valid = true;
  ExchangeSelection selection = TypedSelection(&valid);
  selection.sensors = SensorsIn(trendSensors_->text());
  selection.outcomes.clear();
  TrendSeries series;
  const auto figure = static_cast<Figure>(std::max(figure_->currentIndex(), 0));
  if (!selection.sensors.empty()) ReadTrend(*pages_, selection, figure, series);
  trend_->SetSeries(std::move(series), figure);
}

bool HistoryWindow::SelectExchange(std::int64_t id) {
  const auto row = model_->RowOf(id);
  if (!row) return false;
  const QModelIndex index = model_->index(*row, 0);
  table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  table_->scrollTo(index, QAbstractItemView::PositionAtCenter);
  return true;
}

void HistoryWindow::RowChosen() {
  const QModelIndex current = table_->selectionModel()->currentIndex();
  const ExchangeEntry* entry = current.isValid() ? model_->Entry(current.row()) : nullptr;
  if (!entry || entry->frame.empty()) {
    plot_->SetFrame({}, entry ? QString("Exchange %1: %2, no frame").arg(entry->id).arg(QString::fromStdString(entry->outcome))
                              : QString());
    compare_->setEnabled(false);
    return;
  }
  plot_->SetFrame(entry->frame, FrameCaption(*entry));
  compare_->setEnabled(showOverlay_ != nullptr && SensorFromChar(entry->sensor) >= 0);
}

void HistoryWindow::CompareWithLatest() {
  const QModelIndex current = table_->selectionModel()->currentIndex();
  const ExchangeEntry* entry = current.isValid() ? model_->Entry(current.row()) : nullptr;
  if (!showOverlay_ || !entry || entry->frame.empty() || SensorFromChar(entry->sensor) < 0) return;
  showOverlay_(CompareOverlay{SensorFromChar(entry->sensor), entry->frame});
  overlayShown_ = true;
}

void HistoryWindow::closeEvent(QCloseEvent* event) {
  // The frame laid over the compare view goes with the window that laid it there.
  if (overlayShown_ && showOverlay_) showOverlay_(std::nullopt);
  overlayShown_ = false;
  QWidget::closeEvent(event);
}

bool HistoryWindow::SaveTrendPicture(const std::string& path, std::string* reason) {
  // Encoded in memory, then written whole or not at all.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!trend_->grab().toImage().save(&buffer, "PNG")) {
    *reason = "the picture could not be encoded";
    return false;
  }
  const auto written =
      WriteWholeFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!written) *reason = written.error().text;
  return written.has_value();
}

bool HistoryWindow::ExportTrendCsv(const std::string& path, std::string* reason) {
  const auto written = WriteWholeFile(path, trend_->ShownCsv());
  if (!written) *reason = written.error().text;
  return written.has_value();
}

void HistoryWindow::AskAndSavePicture() {
  const QString path = QFileDialog::getSaveFileName(this, "Save picture", QString(), "PNG pictures (*.png)");
  if (path.isEmpty()) return;
  std::string reason;
  if (!SaveTrendPicture(QFile::encodeName(path).toStdString(), &reason))
    QMessageBox::warning(this, "Velnor", "Cannot write \"" + path + "\": " + QString::fromStdString(reason));
}

void HistoryWindow::AskAndExportCsv() {
  const QString path = QFileDialog::getSaveFileName(this, "Export CSV", QString(), "CSV files (*.csv)");
  if (path.isEmpty()) return;
  std::string reason;
  if (!ExportTrendCsv(QFile::encodeName(path).toStdString(), &reason))
    QMessageBox::warning(this, "Velnor", "Cannot write \"" + path + "\": " + QString::fromStdString(reason));
}

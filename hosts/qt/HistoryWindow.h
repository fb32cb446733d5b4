// The history view: a window of its own over the history file, with the table of exchanges
// (newest first, filtered by sensor, outcome and time span), the frame of the chosen row,
// "Compare with latest", and the trend of a figure of the chosen sensors' frames.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "display/CompareOverlay.h"
#include "history/HistoryPages.h"
#include "hosts/qt/FramePlot.h"

class HistoryModel;
struct HistoryOptions;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TrendPanel;
class TrendView;

class HistoryWindow final : public QWidget {
 public:
  // Shows a frame over the main window's compare view, or takes it away (nullopt).
  using ShowOverlay = std::function<void(std::optional<CompareOverlay>)>;

  // Over the history at `path`; "Compare with latest" hands the chosen frame to `showOverlay`
  // (none: the button is off).
  HistoryWindow(std::string path, ShowOverlay showOverlay, QWidget* parent = nullptr);
  ~HistoryWindow() override;

  // Reads the history again: rows written since the window opened appear.
  void Refresh();
  // The filter's and trend's fields as typed, applied.
  void ApplyFilter();
  void ApplyTrend();
  // Chooses the table's row of exchange `id`; false when the filter does not take it.
  bool SelectExchange(std::int64_t id);
  // "Compare with latest" for the chosen row.
  void CompareWithLatest();
  // What "Save picture..." and "Export CSV..." write once a file is named; false (and the
  // reason) when it cannot be written.
  bool SaveTrendPicture(const std::string& path, std::string* reason);
  bool ExportTrendCsv(const std::string& path, std::string* reason);

  QTableView* Table() const { return table_; }
  HistoryModel* Model() const { return model_; }
  TrendView* Trend() const { return trend_; }
  FramePlot* Plot() const { return plot_; }
  QLabel* Status() const { return status_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void RowChosen();
  ExchangeFilter TypedSelection(bool* valid);

  std::string path_;
  ShowOverlay showOverlay_;
  std::unique_ptr<HistoryPages> pages_;
  bool overlayShown_ = false;

  QLabel* status_;
  QLineEdit* sensors_;
  QComboBox* outcome_;
  QLineEdit* since_;
  QLineEdit* until_;
  QTableView* table_;
  HistoryModel* model_;
  FramePlot* plot_;
  QPushButton* compare_;
  TrendPanel* trendPanel_;
  TrendView* trend_;
};

// The history the window's view reads: the one --history names, or the default one.
std::string HistoryPathForView(const HistoryOptions& options);

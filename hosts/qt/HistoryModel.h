// The history view's table: the exchanges a selection takes, newest first, read from the
// history a page at a time as the view asks for rows (never all of them in memory).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QAbstractTableModel>

#include "history/ExchangeRows.h"

class HistoryModel final : public QAbstractTableModel {
 public:
  enum Column { Time, Port, Device, Sensor, Trigger, Sweep, Outcome, Length, SumOfSquares, kColumns };

  explicit HistoryModel(QObject* parent = nullptr);
  ~HistoryModel() override;

  // Shows the rows `selection` takes in `pages` as they are now; null shows none.
  void Show(HistoryPages* pages, const ExchangeFilter& selection);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The exchange of row `row`, or nullptr; valid until the model is next asked for a row.
  const ExchangeRow* Entry(int row) const;
  // The row of exchange `id`, nullopt when the selection does not take it.
  std::optional<int> RowOf(std::int64_t id) const;

 private:
  // Reading a row may read a page from the file: the model's const face hides that cache.
  mutable std::unique_ptr<ExchangeRows> rows_;
};

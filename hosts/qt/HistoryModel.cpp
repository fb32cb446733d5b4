/*
 * Adapts ExchangeRows to a Qt table. Show replaces the row source between reset signals, and
 * rowCount, data, Entry and RowOf then read through it as the view asks. A null rows_ means no
 * history is shown, and each reader then reports nothing.
 */
#include "hosts/qt/HistoryModel.h"

#include <limits>

#include <QDateTime>
#include "hosts/qt/trend/FrameFigures.h"
#include "vocabulary/TimeText.h"

namespace {

// Local time with milliseconds, as the operator reads a clock.
QString LocalTimeText(std::int64_t ns) { return QString::fromStdString(LocalText(ns)); }

}  // namespace

HistoryModel::HistoryModel(QObject* parent) : QAbstractTableModel(parent) {}

HistoryModel::~HistoryModel() = default;

void HistoryModel::Show(HistoryPages* pages, const ExchangeFilter& selection) {
  // The reset brackets the swap, so no view keeps an index into the old rows while rows_ is
  // replaced.
  beginResetModel();
  rows_ = pages ? std::make_unique<ExchangeRows>(*pages, selection) : nullptr;
  endResetModel();
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !rows_) return 0;
  // A table's rows are counted in int; a history of more rows shows its newest.
  return static_cast<int>(std::min<std::int64_t>(rows_->Size(), std::numeric_limits<int>::max()));
}

int HistoryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

const ExchangeRow* HistoryModel::Entry(int row) const { return rows_ ? rows_->At(row) : nullptr; }

std::optional<int> HistoryModel::RowOf(std::int64_t id) const {
  if (!rows_) return std::nullopt;
  const auto position = rows_->PositionOf(id);
  // A position beyond int range cannot be named by a view row, so it gives nullopt like an
  // exchange the selection does not take.
  if (!position || *position > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(*position);
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::TextAlignmentRole) {
    // Number columns align right so their digits line up; the rest read left.
    const bool number = index.column() == Sweep || index.column() == Length || index.column() == SumOfSquares;
    return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
  }
  if (role != Qt::DisplayRole) return {};
  const ExchangeRow* entry = Entry(index.row());
  if (!entry) return {};
  switch (index.column()) {
    case Time:
      return LocalTimeText(entry->requestedNs);
    case Port:
      return QString::fromStdString(entry->port);
    case Device:
      return QString::fromStdString(entry->device);
    case Sensor:
      return QString(QChar(entry->sensor));
    case Trigger:
      return QString::fromStdString(entry->trigger);
    case Sweep:
      // An exchange without a sweep shows an empty cell.
      return entry->sweep ? QString::number(*entry->sweep) : QString();
    case Outcome:
      return QString::fromStdString(entry->outcome);
    case Length:
      // frame[0] is shown as the length, the same count the window's caption gives; an empty frame
      // shows a blank cell rather than 0.
      return entry->frame.empty() ? QString() : QString::number(entry->frame[0]);
    case SumOfSquares:
      return entry->frame.empty() ? QString() : QString::number(FiguresOf(entry->frame).sumOfSquares);
    default:
      return {};
  }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and roles other than display fall back to Qt's defaults.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QAbstractTableModel::headerData(section, orientation, role);
  // The names follow the Column enum's order, so kHeaders[Sweep] is "Sweep".
  static const char* const kHeaders[kColumns] = {"Time",  "Port",    "Device", "Sensor",        "Trigger",
                                                 "Sweep", "Outcome", "Length", "Sum of squares"};
  // A section outside 0..kColumns-1 gets an empty QVariant.
  return section >= 0 && section < kColumns ? QString(kHeaders[section]) : QVariant();
}

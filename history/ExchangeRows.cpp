/*
 * Fixes the selection's newest id and row count once, then serves rows by position from a
 * most-recently-used list of 200-row pages. On a miss, a page is read from its neighbour's edge
 * id, from an id worked out directly, or by counting in.
 */
#include "history/ExchangeRows.h"

ExchangeRows::ExchangeRows(HistoryPages& pages, ExchangeFilter selection)
    : pages_(pages), selection_(std::move(selection)) {
  const auto newest = pages_.NewestId();
  if (!newest) return;
  // A requested newest id above the file's is lowered to it; an empty history leaves the size at
  // 0, so At always returns nullptr.
  if (!selection_.newestId || *selection_.newestId > *newest) selection_.newestId = *newest;
  newest_ = *selection_.newestId;
  size_ = pages_.Count(selection_);
  if (selection_.TakesEveryRow()) {
    const auto oldest = pages_.OldestId();
    // Newest 1000, oldest 801 and 200 rows: no gaps, so position p is id 1000 - p.
    contiguous_ = oldest && newest_ - *oldest + 1 == size_;
  }
}

const ExchangeRows::Page* ExchangeRows::Cached(std::int64_t page) {
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    if (it->first != page) continue;
    if (it != cache_.begin()) cache_.splice(cache_.begin(), cache_, it);
    return &cache_.front();
  }
  return nullptr;
}

std::vector<ExchangeRow> ExchangeRows::Read(std::int64_t page) {
  ++pagesRead_;
  // A page beside one that is kept follows on from its edge by id; ids without gaps give the
  // first id at once; anything else counts its way in from the nearer end.
  for (const Page& kept : cache_) {
    if (kept.second.empty()) continue;
    // Only a full previous page ends where this one starts; a short one was the last.
    if (kept.first == page - 1 && kept.second.size() == kPageRows)
      return pages_.Older(selection_, kept.second.back().id, kPageRows);
    if (kept.first == page + 1) return pages_.Newer(selection_, kept.second.front().id, kPageRows);
  }
  // Page 2 with newest id 1000 passes 601, one above position 400's id, just as a kept page's last
  // id is passed above.
  if (contiguous_) return pages_.Older(selection_, newest_ - page * kPageRows + 1, kPageRows);
  return pages_.FromPosition(selection_, page * kPageRows, size_, kPageRows);
}

const ExchangeRow* ExchangeRows::At(std::int64_t position) {
  if (position < 0 || position >= size_) return nullptr;
  const std::int64_t page = position / kPageRows;
  const Page* found = Cached(page);
  if (!found) {
    cache_.emplace_front(page, Read(page));
    if (cache_.size() > kPagesKept) cache_.pop_back();
    found = &cache_.front();
  }
  const auto index = static_cast<std::size_t>(position % kPageRows);
  // A page read short yields nullptr, never a neighbour's row.
  return index < found->second.size() ? &found->second[index] : nullptr;
}

std::optional<std::int64_t> ExchangeRows::PositionOf(std::int64_t id) {
  if (id > newest_ || size_ == 0) return std::nullopt;
  // The row read back at that position confirms that the selection takes the id.
  const std::int64_t position = contiguous_ ? newest_ - id : pages_.CountNewerThan(selection_, id);
  const ExchangeRow* row = At(position);
  if (!row || row->id != id) return std::nullopt;
  return position;
}

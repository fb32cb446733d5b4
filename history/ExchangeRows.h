// The rows of the history view by position (0: the newest), read a page at a time and kept
// for a few pages only: what a table over millions of rows asks for as it scrolls.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <utility>
#include <vector>

#include "history/HistoryPages.h"

class ExchangeRows {
 public:
  static constexpr int kPageRows = 200;
  static constexpr std::size_t kPagesKept = 16;

  // The rows `selection` takes in `pages`, as they are now: rows written later stay out.
  ExchangeRows(HistoryPages& pages, ExchangeFilter selection);

  std::int64_t Size() const { return size_; }
  // The row at `position`, or nullptr past the end (or when the history could not be read).
  // Valid until the next call.
  const ExchangeRow* At(std::int64_t position);
  // The position of exchange `id`, nullopt when the selection does not take it.
  std::optional<std::int64_t> PositionOf(std::int64_t id);

  // How many pages were read from the file, for the tests of the paging.
  int PagesRead() const { return pagesRead_; }

 private:
  using Page = std::pair<std::int64_t, std::vector<ExchangeRow>>;  // its number, its rows
  const Page* Cached(std::int64_t page);
  std::vector<ExchangeRow> Read(std::int64_t page);

  HistoryPages& pages_;
  ExchangeFilter selection_;
  std::int64_t size_ = 0;
  // Without a filter, ids that run without a gap give a row's id from its position at once.
  bool contiguous_ = false;
  std::int64_t newest_ = 0;
  std::list<Page> cache_;  // the most recently used first
  int pagesRead_ = 0;
};

// The lines `velnor history` writes for the rows of a history: a sweep of `sweeps`, and an
// exchange of `export` as CSV (RFC 4180, "\r\n").
#pragma once

#include <cstdint>
#include <string>

#include "history/HistoryQueries.h"

// "ID STARTED OUTCOME FRAMES\n".
void AppendSweepLine(std::string& text, const SweepRow& row);

// "requested_utc,stored_utc,port,device,sensor,trigger,sweep,outcome,length,b0,...,b254\r\n".
std::string ExchangeCsvHeader();
void AppendExchangeCsv(std::string& text, const ExchangeRowView& row);

/*
 * Formats samples[1..count] as hex items; a count of zero or less appends nothing.
 */
#include "reports/SampleList.h"

#include "platform/process/Format.h"

void AppendSampleList(std::string& text, const BYTE* samples, int count) {
  for (int i = 1; i <= count; ++i) {
    AppendFormat(text, "0X%02x", samples[i]);
    if (i != count) text += ", ";
    if (i % 10 == 0) text += "\r\n";
  }
}

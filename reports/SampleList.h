// The hex sample list of the files the program writes: "0Xhh" per sample, ", " between two,
// a line break after every tenth.
#pragma once

#include <string>

#include "platform/process/Types.h"

// Appends samples[1..count], in lower case (the files' writers upper-case their whole text).
void AppendSampleList(std::string& text, const BYTE* samples, int count);

// Text as standard output carries it.
#pragma once

#include <string>

// `text` as UTF-8: every byte that is not part of a UTF-8 character becomes U+FFFD, exactly as
// in the JSON of the `dump` line, since the same serializer decides.
std::string ValidUtf8(const std::string& text);

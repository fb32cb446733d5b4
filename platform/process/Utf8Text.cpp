#include "platform/process/Utf8Text.h"

#include <nlohmann/json.hpp>

std::string ValidUtf8(const std::string& text) {
  // The JSON string that the dump would write for the text, read back into the text it stands for.
  const std::string quoted = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return nlohmann::json::parse(quoted).get<std::string>();
}

#pragma once
// JSON text that is safe to place inside an HTML page or to hand to a web page.
#include <nlohmann/json.hpp>

#include <string>

namespace twk {

// The dump of value (indent -1: one line), with "<", ">" and "&" written as
// \u escapes and invalid UTF-8 replaced.
std::string dumpJSONEscapingMarkup(const nlohmann::ordered_json& value, int indent);

}  // namespace twk

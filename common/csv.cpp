/*
 * Turns text into single CSV fields; csvTextField puts its guard in front and leaves the quoting
 * to csvField.
 */
#include "common/csv.h"

#include "common/utf.h"

namespace twk {

namespace {

// A spreadsheet drops white space that leads an unquoted field.
bool beginsWithSpace(std::string_view text) {
  std::size_t i = 0;
  return !text.empty() && isUnicodeSpace(nextCodePoint(text, i));
}

}  // namespace

std::string csvField(std::string_view text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos || beginsWithSpace(text);
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    // A quote inside a quoted field is doubled: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string csvTextField(std::string_view text) {
  if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@')) {
    // The apostrophe goes in before quoting, so it ends up inside the quotes: =A,B becomes
    // "'=A,B".
    std::string guarded(1, '\'');
    guarded.append(text);
    return csvField(guarded);
  }
  return csvField(text);
}

}  // namespace twk

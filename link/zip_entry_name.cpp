#include "link/zip_entry_name.h"

#include <array>

#include "common/text.h"

namespace twk {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool forbiddenChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F || c == ':' || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*';
}

// Windows drops trailing dots and blanks from a step, so "..", ". ." and
// "... " all climb or vanish there.
bool onlyDotsAndBlanks(std::string_view step) {
  for (char c : step) {
    if (c != '.' && c != ' ') return false;
  }
  return true;
}

// "NUL", "con.txt", "COM1.log": Windows opens the device, not a file.
bool deviceName(std::string_view step) {
  static constexpr std::array<std::string_view, 4> kPlain{"con", "prn", "aux", "nul"};
  const std::string base = toLowerAscii(trimSpace(step.substr(0, step.find('.'))));
  for (std::string_view d : kPlain) {
    if (base == d) return true;
  }
  return base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) && base[3] >= '0' && base[3] <= '9';
}

}  // namespace

bool zipEntryNameIsSafe(std::string_view name) {
  if (name.empty() || isSeparator(name.front())) return false;
  for (char c : name) {
    if (forbiddenChar(c)) return false;
  }
  size_t begin = 0;
  while (begin <= name.size()) {
    size_t end = begin;
    while (end < name.size() && !isSeparator(name[end])) ++end;
    const std::string_view step = name.substr(begin, end - begin);
    // An empty step ("a//b", a folder's trailing "/") and "." stay where they are.
    if (!step.empty() && step != ".") {
      if (onlyDotsAndBlanks(step) || deviceName(step)) return false;
    }
    begin = end + 1;
  }
  return true;
}

}  // namespace twk

/*
 * Turns the sessions folder into list rows, reading one level deeper only for the discovery
 * folder. Entries are sorted before rows are made, so the bundles stay together at the place their
 * parent folder has in the order.
 */
#include "link/session_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/path_text.h"
#include "common/text.h"

namespace twk {
namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string name;
  bool folder;
};

// Entries by name, descending in byte order (time-stamped names come newest first).
std::vector<Entry> entriesNewestFirst(const fs::path& folder) {
  std::vector<Entry> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    // An entry whose type cannot be read counts as a plain file, and the walk goes on.
    out.push_back({utf8FromPath(it->path().filename()), it->is_directory(typeError)});
  }
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name > b.name; });
  return out;
}

bool isListedFile(const std::string& name) {
  const std::string lower = toLowerAscii(name);
  for (const char* ext : {".csv", ".html", ".pdf", ".json"}) {
    if (lower.size() >= std::string_view(ext).size() && lower.ends_with(ext)) return true;
  }
  return false;
}

// Limits the entries looked at, not the rows: with 10 plain files among the first 50, at most 40
// bundles are listed.
constexpr std::size_t kDiscoveryEntriesLooked = 50;

}  // namespace

std::vector<std::string> sessionListRows(const std::string& sessionsFolder) {
  std::vector<std::string> rows;
  const fs::path folder = pathFromUtf8(sessionsFolder);
  for (const Entry& e : entriesNewestFirst(folder)) {
    if (!e.folder) {
      if (isListedFile(e.name)) rows.push_back(e.name);
      continue;
    }
    if (!equalsIgnoreCase(e.name, "Renault_Zoe_Discovery")) continue;
    const auto inner = entriesNewestFirst(folder / pathFromUtf8(e.name));
    for (std::size_t i = 0; i < inner.size() && i < kDiscoveryEntriesLooked; ++i) {
      if (inner[i].folder) rows.push_back("Renault Zoe / " + inner[i].name);
    }
  }
  return rows;
}

}  // namespace twk

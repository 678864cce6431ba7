#pragma once
// What the sessions page lists of the Sessions folder.
#include <string>
#include <vector>

namespace twk {

// The rows of the sessions list, newest first: the saved CSV, HTML, PDF and
// JSON files by name, and the Renault Zoe discovery bundles (at most 50) as
// "Renault Zoe / <folder>" where their folder stands in that order. An
// unreadable folder gives what could be read.
std::vector<std::string> sessionListRows(const std::string& sessionsFolder);

}  // namespace twk

#pragma once
// Benchmarks report their figures as counters named "figure:<name>:<unit>";
// the benchmark program prints each as "<name> <value> <unit>".
#include <string>

namespace twk::bench {

inline std::string figureKey(const std::string& name, const std::string& unit) { return "figure:" + name + ":" + unit; }

inline bool parseFigureKey(const std::string& key, std::string& name, std::string& unit) {
  const std::string prefix = "figure:";
  if (key.rfind(prefix, 0) != 0) return false;
  const auto colon = key.find(':', prefix.size());
  if (colon == std::string::npos) return false;
  name = key.substr(prefix.size(), colon - prefix.size());
  unit = key.substr(colon + 1);
  return true;
}

}  // namespace twk::bench

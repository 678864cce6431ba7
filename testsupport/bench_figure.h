#pragma once
// Benchmarks report their figures as counters named "figure:<name>:<unit>";
// the benchmark program prints each as "<name> <value> <unit>". A benchmark
// promises each of its figures when it starts (promiseFigure gives the key),
// so that one ending without it (skipped, failed, or with a value that is no
// number) is named as missing and the program fails.
#include <map>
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

// Every figure promised so far: name -> unit.
inline std::map<std::string, std::string>& promisedFigures() {
  static std::map<std::string, std::string> figures;
  return figures;
}

// Promises a figure of the running benchmark; returns its counter key.
inline std::string promiseFigure(const std::string& name, const std::string& unit) {
  promisedFigures()[name] = unit;
  return figureKey(name, unit);
}

}  // namespace twk::bench

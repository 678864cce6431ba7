/*
 * Turns a decoded value into display text and judges whether it looks like an alert, is active and
 * is fresh. Each function works from its arguments alone and keeps no state, so the tests can run
 * in any order and a caller combines them. Name matching goes through one lower-casing helper,
 * while display rules compare the exact name.
 */
#include "link/decoded_value_rules.h"

#include <cmath>
#include <iterator>

#include "services/contactor_state_text.h"
#include "common/errorf.h"
#include "common/text.h"
#include "common/time_difference.h"

namespace twk {
namespace {

// ASCII and the Polish capitals, so that "BŁĄD" matches "błąd".
std::string lowerForMatch(std::string_view s) {
  // Entries pair up by index and both letters of a pair take two UTF-8 bytes, so offsets stay
  // valid. The search resumes at the same place because the letter just written no longer matches.
  static constexpr std::string_view kUpper[] = {"Ą", "Ć", "Ę", "Ł", "Ń", "Ó", "Ś", "Ź", "Ż"};
  static constexpr std::string_view kLower[] = {"ą", "ć", "ę", "ł", "ń", "ó", "ś", "ź", "ż"};
  std::string out = toLowerAscii(s);
  for (std::size_t i = 0; i < std::size(kUpper); ++i) {
    for (std::size_t at = out.find(kUpper[i]); at != std::string::npos; at = out.find(kUpper[i], at)) {
      out.replace(at, kUpper[i].size(), kLower[i]);
    }
  }
  return out;
}

}  // namespace

std::string formatDecodedValueText(const DecodedValue& v) {
  if (v.Name == "Stan styczników") {
    // std::round rounds halves away from zero.
    const double r = std::round(v.Value);
    // The range test comes before the cast because converting NaN or an out-of-range double to int
    // is undefined. Such values become -1, while 2.5 becomes 3.
    const int state = (std::isfinite(r) && std::fabs(r) < 2e9) ? static_cast<int>(r) : -1;
    return teslaBMSContactorStateText(state);
  }
  if (v.Name == "Numer grupy minimalnej" || v.Name == "Numer grupy maksymalnej" ||
      v.Name == "Liczba grup napięciowych") {
    return fmt::format("{:.0f}", v.Value);
  }
  return fmt::format("{:.3f}", v.Value);
}

bool isAlertLikeDecodedValue(const DecodedValue& v) {
  const std::string section = lowerForMatch(v.Section);
  if (contains(section, "alert") || contains(section, "dtc")) return true;
  const std::string name = lowerForMatch(v.Name);
  return contains(name, "alert") || contains(name, "fault") || contains(name, "uster") || contains(name, "błąd");
}

bool isDecodedAlertActive(const DecodedValue& v) {
  const std::string unit = toLowerAscii(trimSpace(v.Unit));
  if (unit == "bool" || unit == "flag" || unit == "active") return v.Value >= 0.5;
  return std::fabs(v.Value) > 0.0001;
}

bool isDecodedValueFresh(const DecodedValue& v, std::chrono::nanoseconds maxAge, TimePoint now) {
  if (isZeroTime(v.Time)) return false;
  // Handled first, so the age below is not negative; an age equal to maxAge still counts as fresh.
  if (v.Time > now) return true;
  return timeBetween(v.Time, now) <= maxAge;
}

}  // namespace twk

#pragma once
// Rules every reader of decoded values shares: the value text and the three
// tests that make a decoded value an active, fresh alert. They work on copies
// and take no lock.
#include <chrono>
#include <string>

#include "common/clock.h"
#include "common/decoded_value.h"

namespace twk {

// The value part of a list row (the unit is not part of it).
std::string formatDecodedValueText(const DecodedValue& v);

// The section names an alert or DTC, or the name a fault, alert or error.
bool isAlertLikeDecodedValue(const DecodedValue& v);

// Flag-like units ("bool", "flag", "active") are active from 0.5; any other
// unit when the magnitude exceeds 0.0001.
bool isDecodedAlertActive(const DecodedValue& v);

// Never fresh with the zero time; a time after now counts as fresh.
bool isDecodedValueFresh(const DecodedValue& v, std::chrono::nanoseconds maxAge, TimePoint now);

}  // namespace twk

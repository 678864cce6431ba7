#pragma once
// JSON building blocks of the library's records, for the files that nest them
// (keep this header out of widely included ones: it brings in nlohmann/json).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>

#include "common/clock.h"
#include "multibrand/discovery.h"
#include "multibrand/frame.h"
#include "multibrand/snapshot.h"
#include "multibrand/zoe_probe_detector.h"

namespace twk::multibrand {

using OrderedJSON = nlohmann::ordered_json;

OrderedJSON timeJSON(TimePoint t);
OrderedJSON numberJSON(double v);  // -0 written as 0
std::string base64(std::span<const uint8_t> bytes);

OrderedJSON toJSON(const NumberValue& v);
OrderedJSON toJSON(const IntegerValue& v);
OrderedJSON toJSON(const TextValue& v);
OrderedJSON toJSON(const IndexedNumber& v);
OrderedJSON toJSON(const DTC& v);
OrderedJSON toJSON(const BatterySnapshot& s);
OrderedJSON toJSON(const Frame& f);
OrderedJSON toJSON(const FrameIDStats& s);
OrderedJSON toJSON(const ZoeDetection& d);

// The text of a value: indented by `indent` blanks per level (-1: one line),
// invalid UTF-8 replaced, "<", ">" and "&" escaped.
std::string dumpJSON(const OrderedJSON& value, int indent = 2);

}  // namespace twk::multibrand

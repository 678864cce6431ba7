/*
 * Turns the library's records into ordered JSON values, and those into text. The toJSON overloads
 * build on one another: a snapshot calls them for its values, lists and trouble codes, and the
 * text functions at the end pass the result to dumpJSON. Keys appear in the order they are
 * assigned, so moving a line changes the output. Small helpers decide which fields disappear when
 * empty or zero; the other fields are written even when they hold nothing.
 */
#include "multibrand/json_form.h"

#include "common/json_text.h"
#include "common/time_format.h"
#include "multibrand/decode_support.h"
#include "multibrand/snapshot_json.h"

namespace twk::multibrand {
namespace {

void putIfNotEmpty(OrderedJSON& j, const char* key, const std::string& text) {
  if (!text.empty()) j[key] = text;
}

template <class T>
void putListIfNotEmpty(OrderedJSON& j, const char* key, const std::vector<T>& list) {
  // An empty list leaves no key at all, so readers must treat a missing list as an empty one.
  if (list.empty()) return;
  OrderedJSON arr = OrderedJSON::array();
  for (const T& e : list) arr.push_back(toJSON(e));
  j[key] = std::move(arr);
}

void putBytesIfNotEmpty(OrderedJSON& j, const char* key, const std::vector<uint8_t>& bytes) {
  // Encoded as one base64 text; assigned directly, the vector would become a JSON array of
  // numbers.
  if (!bytes.empty()) j[key] = base64(bytes);
}

// Overloads chosen by the type of Value, so that doubles take the route through numberJSON while
// integers and texts are stored as they are.
OrderedJSON plainJSON(double v) { return numberJSON(v); }
OrderedJSON plainJSON(int32_t v) { return v; }
OrderedJSON plainJSON(const std::string& v) { return v; }

// The three value records share one form; only NumberValue carries a unit.
template <class V>
OrderedJSON valueRecordJSON(const V& v) {
  OrderedJSON j;
  j["value"] = plainJSON(v.Value);
  j["valid"] = v.Valid;
  // Decided at compile time: for a record type without a Unit member this statement is discarded,
  // so one template serves all three.
  if constexpr (requires { v.Unit; }) putIfNotEmpty(j, "unit", v.Unit);
  putIfNotEmpty(j, "source", v.Source);
  j["updated_at"] = timeJSON(v.UpdatedAt);
  return j;
}

void putNumberIfNotZero(OrderedJSON& j, const char* key, double v) {
  // Minus zero compares equal to zero, so it is left out as well.
  if (v != 0) j[key] = numberJSON(v);
}

}  // namespace

OrderedJSON timeJSON(TimePoint t) { return formatRFC3339Local(t, Fraction::Nanos); }

// Value records, indexed numbers and frame intervals all get their doubles from here, so a change
// to the number form belongs in this function.
OrderedJSON numberJSON(double v) { return withoutNegativeZero(v); }

std::string base64(std::span<const uint8_t> bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    // The bytes fill 24 bits from the top, and absent ones stay zero. A lone 0xFF gives 0xFF0000,
    // whose first two groups of six bits are 63 and 48, that is "/" and "w"; two "=" then complete
    // "/w==".
    uint32_t chunk = uint32_t(bytes[i]) << 16;
    if (n > 1) chunk |= uint32_t(bytes[i + 1]) << 8;
    if (n > 2) chunk |= bytes[i + 2];
    out += kAlphabet[(chunk >> 18) & 63];
    out += kAlphabet[(chunk >> 12) & 63];
    out += n > 1 ? kAlphabet[(chunk >> 6) & 63] : '=';
    out += n > 2 ? kAlphabet[chunk & 63] : '=';
  }
  return out;
}

OrderedJSON toJSON(const NumberValue& v) { return valueRecordJSON(v); }
OrderedJSON toJSON(const IntegerValue& v) { return valueRecordJSON(v); }
OrderedJSON toJSON(const TextValue& v) { return valueRecordJSON(v); }

// The value record's form with the index in front. It is spelled out here, so a change to
// valueRecordJSON has to be repeated in this function.
OrderedJSON toJSON(const IndexedNumber& v) {
  OrderedJSON j;
  j["index"] = v.Index;
  j["value"] = numberJSON(v.Value);
  j["valid"] = v.Valid;
  putIfNotEmpty(j, "unit", v.Unit);
  putIfNotEmpty(j, "source", v.Source);
  j["updated_at"] = timeJSON(v.UpdatedAt);
  return j;
}

// Each text is optional, but the time is always there, so even a code without any text gives a
// record with one key.
OrderedJSON toJSON(const DTC& v) {
  OrderedJSON j = OrderedJSON::object();
  putIfNotEmpty(j, "code", v.Code);
  putIfNotEmpty(j, "description", v.Description);
  putIfNotEmpty(j, "status", v.Status);
  putIfNotEmpty(j, "source", v.Source);
  putIfNotEmpty(j, "raw", v.Raw);
  j["updated_at"] = timeJSON(v.UpdatedAt);
  return j;
}

OrderedJSON toJSON(const BatterySnapshot& s) {
  OrderedJSON j;
  j["created_at"] = timeJSON(s.CreatedAt);
  j["brand"] = s.Brand;
  putIfNotEmpty(j, "model", s.Model);
  putIfNotEmpty(j, "platform", s.Platform);
  putIfNotEmpty(j, "battery_variant", s.BatteryVariant);
  // Single values are written whether valid or not; readers must look at the "valid" flag inside
  // each before using its value.
  j["vin"] = toJSON(s.VIN);
  j["odometer_km"] = toJSON(s.OdometerKM);
  putIfNotEmpty(j, "data_source", s.DataSource);
  putIfNotEmpty(j, "methodology", s.Methodology);
  j["passive_only"] = s.PassiveOnly;
  j["soc"] = toJSON(s.SOC);
  j["soh"] = toJSON(s.SOH);
  j["pack_voltage"] = toJSON(s.PackVoltage);
  j["pack_current"] = toJSON(s.PackCurrent);
  j["pack_power"] = toJSON(s.PackPower);
  j["nominal_energy"] = toJSON(s.NominalEnergy);
  j["beginning_of_life_energy"] = toJSON(s.BeginningOfLife);
  j["remaining_energy"] = toJSON(s.RemainingEnergy);
  j["charge_limit"] = toJSON(s.ChargeLimit);
  j["discharge_limit"] = toJSON(s.DischargeLimit);
  j["regen_limit"] = toJSON(s.RegenLimit);
  j["isolation_mohm"] = toJSON(s.IsolationMOhm);
  j["min_temperature"] = toJSON(s.MinTemperature);
  j["max_temperature"] = toJSON(s.MaxTemperature);
  j["contactor_state"] = toJSON(s.ContactorState);
  j["hv_status"] = toJSON(s.HVStatus);
  j["hvil"] = toJSON(s.HVIL);
  j["bms_state"] = toJSON(s.BMSState);
  putListIfNotEmpty(j, "cell_voltages", s.CellVoltages);
  putListIfNotEmpty(j, "temperatures", s.Temperatures);
  putListIfNotEmpty(j, "dtcs", s.DTCs);
  if (!s.ManufacturerValues.empty()) {
    OrderedJSON m = OrderedJSON::object();
    // The names become keys unchanged, in the order in which the container yields them.
    for (const auto& [name, value] : s.ManufacturerValues) m[name] = toJSON(value);
    j["manufacturer_values"] = std::move(m);
  }
  j["observed_frames"] = s.ObservedFrames;
  j["unique_can_ids"] = s.UniqueCANIDs;
  return j;
}

OrderedJSON toJSON(const Frame& f) {
  OrderedJSON j;
  j["time"] = timeJSON(f.Time);
  // A zero time stamp or receive status is left out, whereas "data" stays as an empty text for a
  // frame without bytes.
  if (f.Timestamp != 0) j["j2534_timestamp"] = f.Timestamp;
  j["can_id"] = f.ID;
  j["extended"] = f.Extended;
  j["data"] = base64(f.Data);
  if (f.RxStatus != 0) j["rx_status"] = f.RxStatus;
  j["direction"] = f.Direction.text();
  return j;
}

OrderedJSON toJSON(const FrameIDStats& s) {
  OrderedJSON j;
  j["id"] = s.ID;
  j["id_hex"] = s.IDHex;
  j["extended"] = s.Extended;
  j["count"] = s.Count;
  j["rx_count"] = s.RXCount;
  j["tx_count"] = s.TXCount;
  // JSON keys are texts, so the length 8 becomes "8". Starting from an object makes an empty table
  // come out as {} and not as null.
  OrderedJSON dlc = OrderedJSON::object();
  for (const auto& [length, count] : s.DLCCounts) dlc[std::to_string(length)] = count;
  j["dlc_counts"] = std::move(dlc);
  j["first_seen"] = timeJSON(s.FirstSeen);
  j["last_seen"] = timeJSON(s.LastSeen);
  // A missing interval key stands for 0, in contrast to the CSV file, which prints 0.000.
  putNumberIfNotZero(j, "min_interval_ms", s.MinIntervalMS);
  putNumberIfNotZero(j, "max_interval_ms", s.MaxIntervalMS);
  putNumberIfNotZero(j, "average_interval_ms", s.AverageIntervalMS);
  j["changed_byte_mask"] = s.ChangedByteMask;
  // The per-byte results are base64 of raw bytes: 01 02 03 is written as "AQID".
  putBytesIfNotEmpty(j, "byte_min", s.ByteMin);
  putBytesIfNotEmpty(j, "byte_max", s.ByteMax);
  putBytesIfNotEmpty(j, "byte_or", s.ByteOR);
  putBytesIfNotEmpty(j, "byte_and", s.ByteAND);
  j["unique_payloads"] = s.UniquePayloads;
  j["unique_payload_cap"] = s.UniquePayloadCap;
  if (!s.Samples.empty()) j["samples"] = s.Samples;
  if (!s.ASCIIFragments.empty()) j["ascii_fragments"] = s.ASCIIFragments;
  return j;
}

OrderedJSON toJSON(const ZoeDetection& d) {
  OrderedJSON j;
  j["generation"] = d.Generation;
  j["platform"] = d.Platform;
  j["request_id"] = d.RequestID;
  j["response_id"] = d.ResponseID;
  j["evidence_dids"] = d.EvidenceDIDs;
  j["positive_responses"] = d.PositiveResponses;
  j["confirmed_at"] = timeJSON(d.ConfirmedAt);
  return j;
}

std::string dumpJSON(const OrderedJSON& value, int indent) { return dumpJSONEscapingMarkup(value, indent); }

// The text forms of single records leave the indent at its default; the discovery report asks for
// 2.
std::string SnapshotJSON(const BatterySnapshot& snapshot) { return dumpJSON(toJSON(snapshot)); }
std::string FrameJSON(const Frame& frame) { return dumpJSON(toJSON(frame)); }
std::string FrameIDStatsJSON(const FrameIDStats& stats) { return dumpJSON(toJSON(stats)); }
std::string ZoeDetectionJSON(const ZoeDetection& detection) { return dumpJSON(toJSON(detection)); }

}  // namespace twk::multibrand

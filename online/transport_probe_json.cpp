// The probe result's JSON form: the "/probe" reply body and the probe worker's
// envelope. The supervisor reads what a worker process wrote, so decoding
// checks every type.
#include <nlohmann/json.hpp>

#include <functional>
#include <map>

#include "common/errorf.h"
#include "common/json_text.h"
#include "common/text.h"
#include "common/time_format.h"
#include "online/transport_probe.h"

namespace twk {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using R = onlineTransportProbeResult;

// One field: its key, whether a zero value is left out, and how it is written and read.
struct Field {
  // Must be lower case, because decoding lower-cases the incoming names and then looks this text
  // up unchanged.
  const char* key;
  bool omitZero;
  std::function<bool(const R&)> isZero;
  std::function<void(const R&, ordered_json&)> put;
  std::function<Error(const json&, R&)> get;
};

// Binds one member of the result to the closures that test, write and read it; T is deduced from
// the member pointer, so a table line needs no type. The closures hold the member pointer and the
// key pointer by value, so the key has to be a string literal or other text that outlives the
// table.
template <class T>
Field field(const char* key, bool omitZero, T R::*m) {
  Field f;
  f.key = key;
  f.omitZero = omitZero;
  f.isZero = [m](const R& r) {
    // Texts and lists count as zero when empty, the other types when equal to T{}. A list holding
    // a single 0.0 is therefore not zero and is still written.
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::vector<std::string>> ||
                  std::is_same_v<T, std::vector<double>>) {
      return (r.*m).empty();
    } else {
      return r.*m == T{};
    }
  };
  f.put = [m, key](const R& r, ordered_json& j) {
    if constexpr (std::is_same_v<T, TimePoint>) {
      // An unset time is written as this fixed text, which the reader below recognises, so it
      // comes back as unset and not as some real date.
      j[key] = isZeroTime(r.*m) ? std::string("0001-01-01T00:00:00Z") : formatRFC3339Local(r.*m, Fraction::Nanos);
    } else {
      j[key] = r.*m;
    }
  };
  f.get = [m, key](const json& v, R& r) -> Error {
    // Null is treated like a missing key: the member keeps its default and decoding goes on.
    if (v.is_null()) return {};
    try {
      if constexpr (std::is_same_v<T, TimePoint>) {
        if (!v.is_string()) return errorf("{}: not a time", key);
        const std::string text = v.get<std::string>();
        // Must match the text put writes for a zero time; the member is then left at its default.
        if (text == "0001-01-01T00:00:00Z") return {};
        auto [t, err] = parseRFC3339(text);
        if (err) return errorf("{}: {}", key, err.text());
        r.*m = t;
      } else if constexpr (std::is_same_v<T, bool>) {
        // The bool branch has to stand before the integral one: std::is_integral_v<bool> is true,
        // and there a JSON true would be refused as not an integer.
        if (!v.is_boolean()) return errorf("{}: not a boolean", key);
        r.*m = v.get<bool>();
      } else if constexpr (std::is_integral_v<T>) {
        // Takes whole JSON numbers only: 3 passes, while 3.0 and "3" are refused.
        if (!v.is_number_integer()) return errorf("{}: not an integer", key);
        r.*m = v.get<T>();
      } else if constexpr (std::is_floating_point_v<T>) {
        // Wider than the integer test on purpose of the type: a double may arrive as 400 as well
        // as 400.5.
        if (!v.is_number()) return errorf("{}: not a number", key);
        r.*m = v.get<T>();
      } else if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) return errorf("{}: not a text", key);
        r.*m = v.get<std::string>();
      } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        if (!v.is_array()) return errorf("{}: not a list", key);
        // Each element is checked before the conversion, so a mixed list is refused with the key
        // named and the member untouched.
        for (const auto& e : v) {
          if (!e.is_string()) return errorf("{}: not a list of texts", key);
        }
        r.*m = v.get<T>();
      } else {
        if (!v.is_array()) return errorf("{}: not a list", key);
        for (const auto& e : v) {
          if (!e.is_number()) return errorf("{}: not a list of numbers", key);
        }
        r.*m = v.get<T>();
      }
    } catch (const json::exception&) {
      // A JSON exception from a conversion ends here as an ordinary error, so the caller has only
      // one way of failing to handle.
      return errorf("{}: out of range", key);
    }
    return {};
  };
  return f;
}

// The one table behind both directions: a line here makes a member written and read alike. Its
// order is the order of the keys in the output, as ordered_json keeps insertion order. The second
// argument leaves out zero values. The have_ flags are not left out, so a measured zero stays
// distinct from no reading: HaveSOC true with SOC 0 gives "have_soc":true without "soc_pct", and
// the reader's default supplies the 0.
const std::vector<Field>& fields() {
  // Built on the first call and constant afterwards; the language makes this initialisation safe
  // when several threads arrive at once.
  static const std::vector<Field> all = {
      field("ok", false, &R::OK),
      field("message", true, &R::Message),
      field("commander_connected", true, &R::CommanderConnected),
      field("decoder_ready", false, &R::DecoderReady),
      field("decoder_bus", true, &R::DecoderBus),
      field("decoder_frames", true, &R::DecoderFrames),
      field("frames", true, &R::Frames),
      field("unique_ids", true, &R::UniqueIDs),
      field("seen_ids", true, &R::SeenIDs),
      field("interface", false, &R::Interface),
      field("data_source", false, &R::DataSource),
      field("bus_profile", true, &R::BusProfile),
      field("device_name", true, &R::DeviceName),
      field("vin", true, &R::VIN),
      field("platform", true, &R::Platform),
      field("vehicle", true, &R::Vehicle),
      field("soc_pct", true, &R::SOC),
      field("have_soc", false, &R::HaveSOC),
      field("pack_voltage_v", true, &R::PackVoltage),
      field("pack_current_a", true, &R::PackCurrent),
      field("have_pack_voltage", false, &R::HavePackVoltage),
      field("nominal_full_kwh", true, &R::NominalFull),
      field("beginning_of_life_kwh", true, &R::BeginningOfLife),
      field("energy_soh_pct", true, &R::EnergySOH),
      field("have_energy_soh", false, &R::HaveEnergySOH),
      field("valid_group_count", false, &R::ValidGroups),
      field("group_mux_count", true, &R::GroupMuxCount),
      field("group_voltages_v", true, &R::GroupVoltages),
      field("delta_mv", true, &R::DeltaMV),
      field("min_group", true, &R::MinGroup),
      field("max_group", true, &R::MaxGroup),
      field("min_group_v", true, &R::MinGroupV),
      field("max_group_v", true, &R::MaxGroupV),
      field("odometer_km", true, &R::OdometerKM),
      field("have_odometer", false, &R::HaveOdometer),
      field("missing_for_report", true, &R::MissingForReport),
      field("duration_ms", false, &R::DurationMS),
      field("created_at", false, &R::CreatedAt),
      field("report_capable", false, &R::ReportCapable),
      field("read_session_id", true, &R::ReadSessionID),
      field("session_age_ms", true, &R::SessionAgeMS),
      field("session_expires_in_ms", true, &R::SessionExpiresMS),
      field("session_expired", true, &R::SessionExpired),
      field("reconnects", true, &R::Reconnects),
      field("accumulated", true, &R::Accumulated),
      field("frozen_frames", true, &R::FrozenFrames),
      field("partial_group_count", true, &R::PartialGroupCount),
      field("partial_mux_count", true, &R::PartialMuxCount),
  };
  return all;
}

std::string dumpProbeJSON(const ordered_json& j) { return dumpJSONEscapingMarkup(j, -1); }

}  // namespace

std::string onlineTransportProbeResultJSON(const onlineTransportProbeResult& r) {
  ordered_json j = ordered_json::object();
  for (const Field& f : fields()) {
    // Leaving a key out loses nothing, because decoding starts from a default result and skips
    // keys it does not find.
    if (f.omitZero && f.isZero(r)) continue;
    f.put(r, j);
  }
  return dumpProbeJSON(j);
}

// Walks the table and not the input, which is why unknown keys pass unnoticed and missing ones
// keep their defaults.
Result<onlineTransportProbeResult> decodeOnlineTransportProbeResult(std::string_view text) {
  // The last argument turns parse exceptions off; malformed text yields a discarded value, refused
  // on the next line together with JSON that is not an object.
  const json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return {{}, Error("probe result: not a JSON object")};
  std::map<std::string, const json*> byKey;
  // The map points into j, which must outlive it. When two keys differ only in case, emplace keeps
  // the first, and json iterates its keys in byte order with capitals ahead:
  // {"ok":false,"OK":true} decodes as true.
  for (auto it = j.begin(); it != j.end(); ++it) byKey.emplace(toLowerAscii(it.key()), &it.value());
  onlineTransportProbeResult r;
  for (const Field& f : fields()) {
    const auto found = byKey.find(f.key);
    if (found == byKey.end()) continue;
    // The first field of a wrong type ends the decoding, and the caller gets an empty result, not
    // a half-filled one.
    if (Error e = f.get(*found->second, r)) return {{}, Error("probe result: " + e.text())};
  }
  return {std::move(r), {}};
}

}  // namespace twk

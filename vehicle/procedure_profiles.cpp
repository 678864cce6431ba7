/*
 * Keeps procedure profiles in a JSON file: writes a template when the file is absent, decodes and
 * encodes it, and tells which profiles are ready. Identifiers, addresses and payloads stay text in
 * a profile and are parsed only when it is checked or summarised. Loading does not run those
 * checks, so a caller has to validate the profile itself. Failures travel back as Error or Result
 * values with a message. The readiness answer is cached under a mutex, while loading reads the
 * file each time.
 */
#include "vehicle/procedure_profiles.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "services/folders.h"
#include "common/errorf.h"
#include "common/file_write.h"
#include "common/hex.h"
#include "common/path_text.h"
#include "common/sha256.h"
#include "common/text.h"

namespace twk {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr const char* kFileName = "procedure_profiles.json";

// Double-quoted, with quotes and backslashes escaped (how the messages name an item).
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Hex digits only, at most `bits` wide.
Result<uint64_t> readHex(std::string_view digits, int bits) {
  if (digits.empty()) return {0, Error("pusta liczba szesnastkowa")};
  uint64_t v = 0;
  // Parsing stops at the first character that is no hex digit, so end has to be compared with the
  // end of the text: 1g stops after the 1 and is refused.
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
  if (ec == std::errc::result_out_of_range) return {0, errorf("liczba {} jest za duża", quoted(digits))};
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.front() == '-' || digits.front() == '+')
    return {0, errorf("nieprawidłowa liczba szesnastkowa {}", quoted(digits))};
  // The test for 64 comes first because shifting a 64-bit value by 64 is undefined. With 29 bits,
  // 1fffffff passes and 20000000 is refused.
  if (bits < 64 && v >> bits) return {0, errorf("liczba {} przekracza {} bitów", quoted(digits), bits)};
  return {v, Error()};
}

std::string_view dropHexPrefix(std::string_view s) {
  // Matches the lower-case prefix only, so callers lower the text first. A bare 0x leaves an empty
  // text, which readHex refuses.
  return startsWith(s, "0x") ? s.substr(2) : s;
}

// Go-like decoding into one field: null leaves the default.
Error readField(const json& v, std::string_view name, std::string& out) {
  if (v.is_null()) return Error();
  if (!v.is_string()) return errorf("pole {}: oczekiwano tekstu", quoted(name));
  out = v.get<std::string>();
  return Error();
}
Error readField(const json& v, std::string_view name, int& out) {
  if (v.is_null()) return Error();
  // A number written as 1.0 or 1e3 is floating point to the parser and is refused, even though its
  // value is whole.
  if (!v.is_number_integer()) return errorf("pole {}: oczekiwano liczby całkowitej", quoted(name));
  const int64_t n = v.get<int64_t>();
  // Checked in unsigned form because 18446744073709551615 becomes -1 as an int64_t and would pass
  // the range test below.
  if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX))
    return errorf("pole {}: liczba poza zakresem", quoted(name));
  if (n < INT32_MIN || n > INT32_MAX) return errorf("pole {}: liczba poza zakresem", quoted(name));
  out = static_cast<int>(n);
  return Error();
}
Error readField(const json& v, std::string_view name, bool& out) {
  if (v.is_null()) return Error();
  if (!v.is_boolean()) return errorf("pole {}: oczekiwano wartości logicznej", quoted(name));
  out = v.get<bool>();
  return Error();
}

// Calls f(lower-case key, value) for each member; an object is required.
template <class F>
Error forEachMember(const json& v, std::string_view what, F&& f) {
  // Null counts as an object without members, so a null step or profile decodes to its defaults.
  if (v.is_null()) return Error();
  if (!v.is_object()) return errorf("{}: oczekiwano obiektu JSON", what);
  for (auto it = v.begin(); it != v.end(); ++it) {
    // Lowering the key makes member names case-insensitive. The parser's object iterates in byte
    // order, so when a file has both KEY and key, the lower-case one comes last and overwrites the
    // other. The first error ends the walk.
    if (Error err = f(toLowerAscii(it.key()), it.value())) return err;
  }
  return Error();
}

Error decodeStep(const json& v, NativeProcedureStep& s) {
  return forEachMember(v, "krok", [&](const std::string& k, const json& x) -> Error {
    if (k == "can_id") return readField(x, k, s.canID);
    if (k == "data") return readField(x, k, s.data);
    if (k == "expected_response_prefix") return readField(x, k, s.expectedResponsePrefix);
    if (k == "repeat") return readField(x, k, s.repeat);
    if (k == "interval_ms") return readField(x, k, s.intervalMs);
    if (k == "delay_after_ms") return readField(x, k, s.delayAfterMs);
    if (k == "response_timeout_ms") return readField(x, k, s.responseTimeoutMs);
    // Unknown members are accepted and skipped; they are lost if the result is encoded again.
    return Error();
  });
}

Error decodeProfile(const json& v, NativeProcedureProfile& p) {
  return forEachMember(v, "profil", [&](const std::string& k, const json& x) -> Error {
    if (k == "key") return readField(x, k, p.key);
    if (k == "platform") return readField(x, k, p.platform);
    if (k == "action") return readField(x, k, p.action);
    if (k == "transport") return readField(x, k, p.transport);
    if (k == "tester_logical_address") return readField(x, k, p.testerLogicalAddress);
    if (k == "target_logical_address") return readField(x, k, p.targetLogicalAddress);
    if (k == "verified") return readField(x, k, p.verified);
    if (k == "source") return readField(x, k, p.source);
    if (k == "notes") return readField(x, k, p.notes);
    if (k == "steps") {
      if (x.is_null()) return Error();
      if (!x.is_array()) return Error("pole \"steps\": oczekiwano listy");
      // Cleared first so that a second spelling of the member replaces the list instead of adding
      // to it. An error below can leave p half filled, and decodeNativeProcedureFile then discards
      // the whole result.
      p.steps.clear();
      for (const json& s : x) {
        NativeProcedureStep step;
        if (Error err = decodeStep(s, step)) return err;
        p.steps.push_back(std::move(step));
      }
    }
    return Error();
  });
}

// Members are written in the order they are inserted, and nativeProcedureProfileDigest hashes this
// same form, so moving, renaming or adding a member changes digests as well as the file. Empty
// optional texts and zero numbers are left out; key, platform, action, verified and steps are
// written in every case.
ordered_json encodeProfile(const NativeProcedureProfile& p) {
  ordered_json o;
  o["key"] = p.key;
  o["platform"] = p.platform;
  o["action"] = p.action;
  if (!p.transport.empty()) o["transport"] = p.transport;
  if (!p.testerLogicalAddress.empty()) o["tester_logical_address"] = p.testerLogicalAddress;
  if (!p.targetLogicalAddress.empty()) o["target_logical_address"] = p.targetLogicalAddress;
  o["verified"] = p.verified;
  if (!p.source.empty()) o["source"] = p.source;
  if (!p.notes.empty()) o["notes"] = p.notes;
  if (p.steps.empty()) {
    // An empty list is written as null, which decodeProfile accepts as no steps.
    o["steps"] = nullptr;
  } else {
    ordered_json steps = ordered_json::array();
    for (const NativeProcedureStep& s : p.steps) {
      ordered_json j;
      if (!s.canID.empty()) j["can_id"] = s.canID;
      j["data"] = s.data;
      if (!s.expectedResponsePrefix.empty()) j["expected_response_prefix"] = s.expectedResponsePrefix;
      if (s.repeat != 0) j["repeat"] = s.repeat;
      if (s.intervalMs != 0) j["interval_ms"] = s.intervalMs;
      if (s.delayAfterMs != 0) j["delay_after_ms"] = s.delayAfterMs;
      if (s.responseTimeoutMs != 0) j["response_timeout_ms"] = s.responseTimeoutMs;
      steps.push_back(std::move(j));
    }
    o["steps"] = std::move(steps);
  }
  return o;
}

// At most this many bytes of a UDS request are shown in the confirmation.
constexpr std::size_t kShownUDSBytes = 12;

}  // namespace

// Returns a copy, or nullopt for an unknown key. Key, platform and action of each entry also
// appear in nativeProcedureTemplate, so a change to one of them belongs in both places.
std::optional<ProcedureDefinition> getProcedureDefinition(std::string_view key) {
  static const ProcedureDefinition kDefinitions[] = {
      {"clear_dtc", "Clear DTCs", "ANY", "PROC_X_CLEAR-DTCS",
       "Kasowanie DTC powinno być wykonane po naprawie przyczyny. Kody, których warunki nadal występują, mogą pojawić "
       "się ponownie."},
      {"purge_3y", "Coolant Air Purge 3/Y", "3Y", "TEST_VCFRONT_X_THERMAL-COOLANT-AIR-PURGE",
       "Dla 3/Y drive rails muszą być wyłączone. Kontroluj poziom płynu podczas całej procedury; procedura trwa około "
       "10 minut."},
      {"purge_sx", "Coolant Air Purge Legacy S/X", "SX", "PROC_THC_X_COOLANT-AIR-PURGE",
       "Procedura jest przeznaczona wyłącznie dla rozpoznanej platformy Legacy S/X. Kontroluj poziom płynu "
       "chłodzącego przez cały czas działania."},
  };
  for (const ProcedureDefinition& d : kDefinitions) {
    if (d.key == key) return d;
  }
  return std::nullopt;
}

Result<NativeProcedureFile> decodeNativeProcedureFile(std::string_view text) {
  // The last argument turns exceptions off, so malformed text gives a discarded value to test for
  // instead of a throw.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return {{}, Error("nieprawidłowy JSON w pliku procedure_profiles.json")};
  NativeProcedureFile file;
  // Set first so that a file whose version is absent or null reads as version 0.
  file.version = 0;
  Error err = forEachMember(doc, "plik profili", [&](const std::string& k, const json& x) -> Error {
    if (k == "version") return readField(x, k, file.version);
    if (k == "profiles") {
      if (x.is_null()) return Error();
      if (!x.is_array()) return Error("pole \"profiles\": oczekiwano listy");
      file.profiles.clear();
      for (const json& p : x) {
        NativeProcedureProfile profile;
        if (Error e = decodeProfile(p, profile)) return e;
        file.profiles.push_back(std::move(profile));
      }
    }
    return Error();
  });
  // forEachMember lets null through, so a document that is nothing but null has to be caught here.
  if (!err && !doc.is_object()) err = Error("plik profili: oczekiwano obiektu JSON");
  if (err) return {{}, errorf("procedure_profiles.json: {}", wrap(err))};
  return {std::move(file), Error()};
}

std::string encodeNativeProcedureFile(const NativeProcedureFile& file) {
  ordered_json o;
  o["version"] = file.version;
  ordered_json profiles = ordered_json::array();
  for (const NativeProcedureProfile& p : file.profiles) profiles.push_back(encodeProfile(p));
  o["profiles"] = std::move(profiles);
  // Indented here, while the digest uses the compact form, so the layout of the file has no effect
  // on digests.
  return o.dump(2);
}

// Each profile here is unverified and has no steps, so readyKeys reports none of them until the
// file is edited. Values are given by position and must follow the field order of the struct.
NativeProcedureFile nativeProcedureTemplate() {
  NativeProcedureFile f;
  f.version = 2;
  f.profiles = {
      {"clear_dtc", "ANY", "PROC_X_CLEAR-DTCS", "DOIP_UDS", "", "", false, "Tesla/Toolbox capture required",
       "UDS ClearDiagnosticInformation uses service 0x14, but Tesla ECU routing/logical addresses and any required "
       "diagnostic session/security must be captured and verified before transmission.",
       {}},
      {"purge_3y", "3Y", "TEST_VCFRONT_X_THERMAL-COOLANT-AIR-PURGE", "DOIP_UDS", "", "", false,
       "Tesla Toolbox/Service Mode Plus DoIP capture required",
       "Tesla documents this as a VCFRONT diagnostic routine over the local Ethernet diagnostic connection. Capture "
       "target logical address, diagnostic session/security and exact UDS RoutineControl payload before marking "
       "verified.",
       {}},
      {"purge_sx", "SX", "PROC_THC_X_COOLANT-AIR-PURGE", "LEGACY_SECETH", "", "", false,
       "Tesla Toolbox Proxy/SECETH capture required",
       "First-generation Tegra S/X uses a secured local Ethernet path. Do not substitute Model 3/Y DoIP traffic or "
       "raw broadcast CAN.",
       {}},
  };
  return f;
}

std::string nativeProcedureProfilePath() {
  // With an empty appDir the path below would be relative to the working directory, so the folders
  // are set up first.
  if (appDir.empty()) initFolders();
  return utf8FromPath(pathFromUtf8(appDir) / kFileName);
}

void ensureNativeProcedureProfileTemplate() {
  const std::filesystem::path path = pathFromUtf8(nativeProcedureProfilePath());
  std::error_code ec;
  // A file that is found is left as it is, which keeps edits made to it. If the lookup itself
  // fails, the write is still tried. A failed write is not reported here; callers meet it when
  // they read the file.
  if (std::filesystem::exists(path, ec) && !ec) return;
  (void)writeFileAtomic(path, encodeNativeProcedureFile(nativeProcedureTemplate()),
                        static_cast<std::filesystem::perms>(0644));
}

Result<NativeProcedureProfile> loadNativeProcedureProfile(std::string_view key) {
  ensureNativeProcedureProfileTemplate();
  auto [text, readErr] = readWholeFile(pathFromUtf8(nativeProcedureProfilePath()));
  if (readErr) return {{}, readErr};
  auto [file, err] = decodeNativeProcedureFile(text);
  if (err) return {{}, err};
  // The key must match exactly, case included, unlike member names. The first match is returned
  // even when it is unverified or has no steps, so a caller that needs a ready profile has to test
  // for that.
  for (NativeProcedureProfile& p : file.profiles) {
    if (p.key == key) return {std::move(p), Error()};
  }
  return {{}, errorf("brak profilu {}", key)};
}

namespace {

// The procedures page asks for the readiness on every timer tick: the file is
// decoded again only when its path, time or size changed since the last look.
struct ReadinessCache {
  // Also held while the file is read and decoded, so callers that arrive together wait for one
  // refresh instead of each doing their own.
  std::mutex mu;
  std::string path;                     // guarded by mu
  std::filesystem::file_time_type at{};  // guarded by mu
  std::uintmax_t size = 0;               // guarded by mu
  bool filled = false;                   // guarded by mu
  std::vector<std::string> ready;        // guarded by mu; the keys of the ready profiles, first of each key only
};
ReadinessCache readiness;

std::vector<std::string> readyKeys(const NativeProcedureFile& file) {
  std::vector<std::string> seen, ready;
  for (const NativeProcedureProfile& p : file.profiles) {
    // A repeated key is passed over even if its first profile was not ready. An unverified
    // purge_3y followed by a verified one gives not ready, in line with
    // loadNativeProcedureProfile, which would return the first.
    if (std::find(seen.begin(), seen.end(), p.key) != seen.end()) continue;
    seen.push_back(p.key);
    if (p.verified && !p.steps.empty()) ready.push_back(p.key);
  }
  return ready;
}

}  // namespace

bool nativeProcedureProfileReady(std::string_view key) {
  ensureNativeProcedureProfileTemplate();
  const std::string path = nativeProcedureProfilePath();
  std::error_code timeErr, sizeErr;
  // Time and size are taken before the contents. If the file changes in between, the older stamp
  // is stored with the newer contents, and the next call sees a difference and reads again. Taken
  // afterwards, a new stamp could hide old contents.
  const auto at = std::filesystem::last_write_time(pathFromUtf8(path), timeErr);
  const auto size = std::filesystem::file_size(pathFromUtf8(path), sizeErr);
  std::lock_guard lock(readiness.mu);
  if (timeErr || sizeErr || !readiness.filled || readiness.path != path || readiness.at != at ||
      readiness.size != size) {
    auto [text, readErr] = readWholeFile(pathFromUtf8(path));
    auto [file, err] = readErr ? Result<NativeProcedureFile>{{}, readErr} : decodeNativeProcedureFile(text);
    // A file that does not decode gives an empty list, which is cached like any other, so it is
    // not parsed again until its path, time or size changes.
    readiness.ready = err ? std::vector<std::string>{} : readyKeys(file);
    // A file that could not be looked at is read again next time.
    readiness.filled = !timeErr && !sizeErr;
    readiness.path = path;
    readiness.at = at;
    readiness.size = size;
  }
  return std::find(readiness.ready.begin(), readiness.ready.end(), key) != readiness.ready.end();
}

// The limit of 29 bits is the width of an extended CAN identifier, and standard 11-bit ones fit as
// well. Case and outer blanks do not matter: 0X1A reads as 26. Blank text is an error here, as
// there is no default.
Result<uint32_t> parseProcedureCANID(std::string_view text) {
  const std::string s = toLowerAscii(trimSpace(text));
  auto [v, err] = readHex(dropHexPrefix(s), 29);
  if (err) return {0, errorf("identyfikator CAN: {}", wrap(err))};
  return {static_cast<uint32_t>(v), Error()};
}

// Blank text gives the caller's default and is no error. Validation passes kDefaultTesterAddress
// for the tester and 0 for the target.
Result<uint16_t> parseProcedureLogicalAddress(std::string_view text, uint16_t defaultAddress) {
  const std::string s = toLowerAscii(trimSpace(text));
  if (s.empty()) return {defaultAddress, Error()};
  const std::string_view digits = dropHexPrefix(s);
  auto [v, err] = readHex(digits, 16);
  if (err) return {0, errorf("nieprawidłowy adres logiczny {}", quoted(digits))};
  return {static_cast<uint16_t>(v), Error()};
}

// Each run of characters between separators is one byte, so 0x22, F1:90 gives 22 F1 90, while
// 22F190 is a single item wider than 8 bits and is refused. A single digit is a valid byte. A
// maxCount of 0 or less lifts the upper limit, but an empty list is still an error.
Result<std::vector<uint8_t>> parseProcedureHexData(std::string_view text, int maxCount) {
  std::string s(text);
  std::replace_if(s.begin(), s.end(), [](char c) { return c == ',' || c == ';' || c == '-' || c == ':'; }, ' ');
  std::vector<std::string> items;
  std::size_t i = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (i < s.size()) {
    while (i < s.size() && blank(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !blank(s[j])) ++j;
    // Trailing blanks leave j equal to i at the end of the text, so no empty item is added.
    if (j > i) items.push_back(s.substr(i, j - i));
    i = j;
  }
  // The count is checked before any item is parsed, so an overlong payload gets this message even
  // if it also holds a bad byte.
  if (items.empty() || (maxCount > 0 && static_cast<int>(items.size()) > maxCount))
    return {{}, errorf("payload musi zawierać 1..{} bajtów", maxCount)};
  std::vector<uint8_t> out;
  out.reserve(items.size());
  for (const std::string& item : items) {
    const std::string lower = toLowerAscii(item);
    const std::string_view digits = dropHexPrefix(lower);
    auto [v, err] = readHex(digits, 8);
    if (err) return {{}, errorf("nieprawidłowy bajt {}", quoted(digits))};
    out.push_back(static_cast<uint8_t>(v));
  }
  return {std::move(out), Error()};
}

// An empty prefix matches any reply. Prefix 62 F1 matches 62 F1 90 but not 62 alone. A malformed
// prefix is an error, not a mismatch, and it is found before the reply is looked at, so validation
// can pass an empty reply to check the prefix by itself.
Result<bool> responseHasPrefix(std::span<const uint8_t> reply, std::string_view prefix) {
  const std::string_view p = trimSpace(prefix);
  if (p.empty()) return {true, Error()};
  auto [want, err] = parseProcedureHexData(p, kUDSRequestMaxBytes);
  if (err) return {false, err};
  // The comparison below reads as many reply bytes as want holds, so a shorter reply must leave
  // first.
  if (reply.size() < want.size()) return {false, Error()};
  return {std::equal(want.begin(), want.end(), reply.begin()), Error()};
}

// Gives the form that transport checks compare with: upper case, trimmed, and CAN_J2534 when
// blank. Comparing the raw field would miss doip_uds or an empty text.
std::string procedureTransport(const NativeProcedureProfile& profile) {
  const std::string t = toUpperAscii(trimSpace(profile.transport));
  return t.empty() ? "CAN_J2534" : t;
}

// Returns the first error found, with addresses checked before steps. Just the two transports
// named here have step rules. Neither the verified flag nor an empty step list is looked at;
// readyKeys covers those.
Error validateNativeProcedureProfile(const NativeProcedureProfile& profile) {
  const std::string transport = procedureTransport(profile);
  if (transport == "DOIP_UDS") {
    if (auto r = parseProcedureLogicalAddress(profile.testerLogicalAddress, kDefaultTesterAddress); r.error)
      return errorf("tester address: {}", wrap(r.error));
    if (auto r = parseProcedureLogicalAddress(profile.targetLogicalAddress, 0); r.error)
      return errorf("target address: {}", wrap(r.error));
  }
  for (std::size_t i = 0; i < profile.steps.size(); ++i) {
    const NativeProcedureStep& s = profile.steps[i];
    Error err;
    if (transport == "CAN_J2534") {
      if (auto r = parseProcedureCANID(s.canID); r.error) err = r.error;
      else if (auto d = parseProcedureHexData(s.data, kCANStepMaxBytes); d.error) err = d.error;
    } else if (transport == "DOIP_UDS") {
      // The payload is checked before the prefix, so when both are bad the message is about the
      // payload.
      if (auto d = parseProcedureHexData(s.data, kUDSRequestMaxBytes); d.error) err = d.error;
      else if (auto p = responseHasPrefix({}, s.expectedResponsePrefix); p.error) err = p.error;
    }
    if (err) return errorf("krok {}: {}", i + 1, wrap(err));
  }
  return Error();
}

// The digest covers the decoded profile, so spacing, member order and unknown members in the file
// do not change it. Each written field counts, including verified and notes, and texts count as
// typed: 0x10 and 10 give different digests though they parse alike.
std::string nativeProcedureProfileDigest(const NativeProcedureProfile& profile) {
  const Sha256Digest d = sha256(encodeProfile(profile).dump());
  return toLowerAscii(hexBytes(d, '\0'));
}

std::vector<std::string> procedureStepSummaries(const NativeProcedureProfile& profile) {
  const bool can = procedureTransport(profile) == "CAN_J2534";
  std::vector<std::string> out;
  for (std::size_t i = 0; i < profile.steps.size(); ++i) {
    const NativeProcedureStep& s = profile.steps[i];
    std::string what;
    if (can) {
      // Parse errors are not reported here: a step that fails shows identifier 0 or no bytes, the
      // values that come back with an error. Validate the profile before showing these lines.
      const auto id = parseProcedureCANID(s.canID);
      const auto data = parseProcedureHexData(s.data, kCANStepMaxBytes);
      what = fmt::format("CAN 0x{:X}  {}", id.value, hexBytes(data.value));
    } else {
      auto data = parseProcedureHexData(s.data, kUDSRequestMaxBytes).value;
      const bool cut = data.size() > kShownUDSBytes;
      // Taken before the cut so the line can still give the full length: a 20-byte request shows
      // its first 12 bytes and then the total of 20.
      const std::size_t total = data.size();
      if (cut) data.resize(kShownUDSBytes);
      what = "UDS " + hexBytes(data) + (cut ? fmt::format(" … ({} B)", total) : "");
    }
    // A repeat below 1 is shown as 1 and a negative interval as 0; the profile itself is not
    // changed.
    out.push_back(fmt::format("{}. {} | repeat={} | interval={} ms", i + 1, what, std::max(1, s.repeat),
                              std::max(0, s.intervalMs)));
  }
  return out;
}

}  // namespace twk

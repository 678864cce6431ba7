/*
 * Checks decoder profiles and turns their enabled signals into a form with numeric CAN IDs.
 * ValidateProfile stops at the first problem and names the signal by its position; compileProfile
 * runs it first, so the conversion that follows works on checked data. The default profile has no
 * signals and passes the same checks.
 */
#include "multibrand/profile.h"

#include "common/errorf.h"
#include "common/text.h"
#include "multibrand/decode_support.h"
#include "multibrand/snapshot.h"

namespace twk::multibrand {
namespace {

// A bit range of a frame of at most 64 data bytes. Summed in 64 bits so that
// no start bit or length written in the file can wrap around.
bool validBitRange(int32_t startBit, int32_t length) {
  // A start bit of 504 with 8 bits ends exactly at 512 and passes; 508 with 8 bits does not.
  return length >= 1 && length <= 64 && startBit >= 0 && int64_t{startBit} + int64_t{length} <= 512;
}

bool validByteOrder(const std::string& order) { return order == "little" || order == "big"; }

bool isIndexedTarget(std::string_view target) {
  const std::string t = toLowerAscii(trimSpace(target));
  return t == "cell_voltage" || t == "temperature";
}

Error validateSignal(const DecoderProfile& profile, const SignalDefinition& s, std::size_t i) {
  const auto [id, idErr] = parseCANID(s.FrameID);
  if (idErr) return errorf("signals[{}]: {}", i, wrap(idErr));
  // parseCANID accepts any 32-bit number, so the CAN limit has to be applied here.
  if (id > 0x1FFFFFFF) return errorf("signals[{}]: CAN ID exceeds 29-bit range", i);
  // Only an explicit false limits the ID to 11 bits: 0x7FF passes and 0x800 fails. An absent flag
  // allows both sizes.
  if (s.Extended.has_value() && !*s.Extended && id > 0x7FF) return errorf("signals[{}]: standard CAN ID exceeds 0x7FF", i);
  // Case and outer blanks are ignored for this check only; the profile keeps its text. The byte
  // order, by contrast, must match exactly.
  const std::string direction = toUpperAscii(trimSpace(s.Direction));
  if (direction != "" && direction != "RX" && direction != "TX") {
    return errorf("signals[{}]: direction must be RX, TX or empty", i);
  }
  if (profile.PassiveOnly && direction == "TX") return errorf("signals[{}]: passive profile cannot define TX signals", i);
  if (s.MinDLC < 0 || s.MinDLC > 64) return errorf("signals[{}]: min_dlc must be between 0 and 64", i);
  if (!validBitRange(s.StartBit, s.Length)) return errorf("signals[{}]: invalid bit range", i);
  if (!validByteOrder(s.ByteOrder)) return errorf("signals[{}]: byte_order must be little or big", i);
  // Zero is also the field's default, so a signal whose factor was left out is refused here.
  if (s.Factor == 0) return errorf("signals[{}]: factor cannot be zero", i);
  if (trimSpace(s.Target).empty()) return errorf("signals[{}]: target is required", i);
  if (isIndexedTarget(s.Target) && s.Index < 1) return errorf("signals[{}]: indexed target requires index > 0", i);
  if (s.Mux) {
    if (!validBitRange(s.Mux->StartBit, s.Mux->Length)) return errorf("signals[{}]: invalid mux bit range", i);
    if (!validByteOrder(s.Mux->ByteOrder)) return errorf("signals[{}]: mux byte_order must be little or big", i);
  }
  if (s.Plausibility && s.Plausibility->Min > s.Plausibility->Max) {
    return errorf("signals[{}]: plausibility min exceeds max", i);
  }
  return {};
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

DecoderProfile defaultRenaultZoeProfile() {
  DecoderProfile p;
  p.SchemaVersion = 1;
  p.ProfileID = "renault-zoe-discovery-v1";
  p.Brand = BrandRenault;
  p.Model = "Renault Zoe";
  p.Platform = "Renault Zoe — profil odkrywczy";
  p.Description =
      "Bezpieczny profil sygnałów tylko do odbioru. Ramki TX odczytu LBC są obsługiwane oddzielnie: 0x21 dla Phase 1 "
      "i UDS 0x22 dla Phase 2. Uzupełniać po porównaniu logu z diagnostyką referencyjną.";
  p.PassiveOnly = true;
  // Makes the list present but empty, which is written as [] and not as null.
  p.Signals.emplace();
  return p;
}

Result<uint32_t> parseCANID(std::string_view text) {
  // Lower case comes first, so that "0X" is recognised as a prefix and isHexDigit needs to know
  // only a to f.
  std::string s(trimSpace(toLowerAscii(text)));
  if (startsWith(s, "0x")) s.erase(0, 2);
  if (s.empty()) return {0, Error("empty CAN ID")};
  uint64_t v = 0;
  for (char c : s) {
    if (!isHexDigit(c)) return {0, errorf("invalid CAN ID {}", quotedText(text))};
    v = v * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    // Checked after every digit, so v is below 2^32 before each multiplication and a long text
    // cannot overflow it. "7EC" goes 7, 126, 2028.
    if (v > 0xFFFFFFFFu) return {0, errorf("invalid CAN ID {}", quotedText(text))};
  }
  return {static_cast<uint32_t>(v), {}};
}

Error ValidateProfile(const DecoderProfile& profile) {
  if (profile.SchemaVersion != 1) return errorf("unsupported profile schema {}", profile.SchemaVersion);
  if (trimSpace(profile.ProfileID).empty()) return Error("profile_id is required");
  if (!profile.Signals) return {};
  const std::vector<SignalDefinition>& signals = *profile.Signals;
  for (std::size_t i = 0; i < signals.size(); ++i) {
    // Disabled signals may be incomplete. They still count in i, so an error names the position in
    // the file.
    if (!signals[i].Enabled) continue;
    if (Error err = validateSignal(profile, signals[i], i)) return err;
  }
  return {};
}

Result<std::vector<compiledSignal>> compileProfile(const DecoderProfile& profile) {
  if (Error err = ValidateProfile(profile)) return {{}, err};
  std::vector<compiledSignal> out;
  if (!profile.Signals) return {std::move(out), {}};
  for (const SignalDefinition& s : *profile.Signals) {
    if (!s.Enabled) continue;
    // The parse error can be ignored because validation has already parsed the same text.
    out.push_back(compiledSignal{s, parseCANID(s.FrameID).value});
  }
  return {std::move(out), {}};
}

}  // namespace twk::multibrand

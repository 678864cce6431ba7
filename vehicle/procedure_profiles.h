#pragma once
// The native service procedures' profile file ("procedure_profiles.json" in
// the program folder) with its template, the built-in procedure definitions,
// and the readers of the values a profile holds. Nothing here transmits.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace twk {

struct NativeProcedureStep {
  std::string canID;  // CAN_J2534 only
  std::string data;
  std::string expectedResponsePrefix;  // DOIP_UDS only
  int repeat = 0;
  int intervalMs = 0;
  int delayAfterMs = 0;
  int responseTimeoutMs = 0;  // DOIP_UDS only
};

struct NativeProcedureProfile {
  std::string key;
  std::string platform;
  std::string action;
  std::string transport;
  std::string testerLogicalAddress;
  std::string targetLogicalAddress;
  bool verified = false;
  std::string source;
  std::string notes;
  std::vector<NativeProcedureStep> steps;
};

struct NativeProcedureFile {
  int version = 2;
  std::vector<NativeProcedureProfile> profiles;
};

struct ProcedureDefinition {
  std::string key, title, platform, action, warning;
};

// The built-in definition of a key; none for any other key.
std::optional<ProcedureDefinition> getProcedureDefinition(std::string_view key);

// The file's JSON text and back. Decoding: keys in any letter case, unknown
// keys ignored, a value of the wrong type fails the whole file.
Result<NativeProcedureFile> decodeNativeProcedureFile(std::string_view text);
std::string encodeNativeProcedureFile(const NativeProcedureFile& file);
NativeProcedureFile nativeProcedureTemplate();

std::string nativeProcedureProfilePath();
void ensureNativeProcedureProfileTemplate();
// Read anew on every call (the template written first when the file is missing).
Result<NativeProcedureProfile> loadNativeProcedureProfile(std::string_view key);
// Loaded, verified and with at least one step; the file is decoded again
// whenever its time or size changed.
bool nativeProcedureProfileReady(std::string_view key);

Result<uint32_t> parseProcedureCANID(std::string_view text);
Result<uint16_t> parseProcedureLogicalAddress(std::string_view text, uint16_t defaultAddress);
// maxCount <= 0: no maximum.
Result<std::vector<uint8_t>> parseProcedureHexData(std::string_view text, int maxCount);
Result<bool> responseHasPrefix(std::span<const uint8_t> reply, std::string_view prefix);
// "DOIP_UDS", "CAN_J2534", "LEGACY_SECETH" or whatever else the profile says.
std::string procedureTransport(const NativeProcedureProfile& profile);

constexpr int kCANStepMaxBytes = 8;
constexpr int kUDSRequestMaxBytes = 4096;
constexpr uint16_t kDefaultTesterAddress = 0x0E00;

// Every step readable for its transport (checked before the operator is
// asked, so the confirmation can list what will be sent); the first fault.
Error validateNativeProcedureProfile(const NativeProcedureProfile& profile);
// The SHA-256 of the profile's own JSON form (lower-case hex): what the
// confirmation names and what then runs.
std::string nativeProcedureProfileDigest(const NativeProcedureProfile& profile);
// One line per step for the confirmation: identifier or UDS bytes (shortened),
// repeat and interval.
std::vector<std::string> procedureStepSummaries(const NativeProcedureProfile& profile);

}  // namespace twk

// The Renault parts of the vehicle runtime: the profile file with its
// read-me, the passive Renault decoder and the generation detector.
#include <filesystem>
#include <mutex>

#include "services/folders.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "common/product_version.h"
#include "common/text.h"
#include "multibrand/profile.h"
#include "multibrand/renault_zoe.h"
#include "vehicle/renault_steps.h"
#include "vehicle/runtime.h"

namespace twk {
namespace {

// The body only, with CRLF line ends; ensureRenaultProfileGuide puts the title line in front of
// it.
constexpr const char* kProfileGuideBody =
    "Plik renault_zoe_profile.json mapuje wyłącznie zweryfikowane sygnały CAN odbierane z auta.\r\n"
    "Domyślny profil jest pusty: ramki są rejestrowane, ale SOC, SOH, napięcia i temperatury nie są zgadywane.\r\n"
    "Każdą definicję potwierdź powtarzalnym testem na aucie, porównanym w czasie z diagnostyką Renault lub OEM.\r\n"
    "Profil pozostaje passive_only=true; automatyczna warstwa LBC używa tylko zweryfikowanych odczytów: usługi "
    "Renault 0x21 dla Phase 1 i UDS ReadDataByIdentifier (0x22) dla Phase 2.\r\n"
    "Program nie zmienia sesji, nie kasuje DTC, nie wykonuje SecurityAccess i nie steruje żadnym elementem auta.\r\n"
    "\r\n"
    "Zalecany pierwszy test:\r\n"
    "1. Zostaw profil „Automatycznie — Tesla / Renault Zoe” i użyj OBD 6/14 przy 500000 bit/s.\r\n"
    "2. Włącz zapłon lub READY i podłącz interfejs J2534.\r\n"
    "3. Zapisz osobne sesje: zapłon/READY, jazda lub zmiana obciążenia, ładowanie AC i różne poziomy SOC.\r\n"
    "4. Użyj przycisku zapisu sesji: powstaje plik surowych ramek CAN, statystyki identyfikatorów, snapshot i kopia "
    "profilu.\r\n";

// Builds a decoder from the profile and turns to the built-in profile when that fails. The first
// error wins: one that loading already left in result is not replaced by the build error.
std::shared_ptr<multibrand::RenaultZoeDecoder> decoderOf(const multibrand::DecoderProfile& profile, Error& result) {
  auto [decoder, err] = multibrand::NewRenaultZoeDecoder(profile);
  if (!err) return decoder;
  if (!result) result = err;
  return multibrand::NewRenaultZoeDecoder(multibrand::defaultRenaultZoeProfile()).value;
}

}  // namespace

// Takes runtimeMu at the end, so the caller must not hold it. An error does not end the function
// early: it carries on with the profile LoadProfile handed back or the built-in one, and the error
// is returned for display.
Error loadRenaultZoeProfileAtStart(const std::string& profilePath) {
  const std::filesystem::path path = pathFromUtf8(profilePath);
  const multibrand::DecoderProfile fallback = multibrand::defaultRenaultZoeProfile();
  std::error_code ec;
  // Noted before anything is written: the built-in profile is saved only for a missing file, so
  // one found here is not overwritten even when it fails to load.
  const bool missing = !std::filesystem::exists(path, ec);
  auto [profile, err] = multibrand::LoadProfile(path, fallback);
  Error result = err;
  if (missing) {
    if (Error saved = multibrand::SaveProfile(path, fallback); saved && !result) result = saved;
  }
  // Built before the lock is taken, so file access and construction do not hold up threads waiting
  // for the runtime.
  auto decoder = decoderOf(profile, result);
  std::unique_lock lock(vehicleRuntime.runtimeMu);
  vehicleRuntime.renaultZoe = std::move(decoder);
  if (!vehicleRuntime.zoeProbe) vehicleRuntime.zoeProbe = std::make_shared<multibrand::ZoeProbeDetector>();
  return result;
}

// Unlike the load at start there is no fallback to another decoder: loading and building must both
// succeed before anything is exchanged. The runtime is locked only for short spans, not while the
// file is read or the decoder built.
Error reloadRenaultZoeDecoder() {
  std::string profilePath;
  {
    std::shared_lock lock(vehicleRuntime.runtimeMu);
    profilePath = vehicleRuntime.profilePath;
  }
  if (trimSpace(profilePath).empty()) return Error("Renault Zoe profile path is unavailable");
  // Takes the lock for writing itself, so it must be called with runtimeMu released.
  const auto keep = [](const Error& err) {
    std::unique_lock lock(vehicleRuntime.runtimeMu);
    vehicleRuntime.profileError = err.text();
    return err;
  };
  auto [profile, loadErr] = multibrand::LoadProfile(pathFromUtf8(profilePath), multibrand::defaultRenaultZoeProfile());
  if (loadErr) return keep(loadErr);
  auto [decoder, buildErr] = multibrand::NewRenaultZoeDecoder(profile);
  if (buildErr) return keep(buildErr);
  // Decoder, error text and capture change under one lock; otherwise a thread could see the new
  // decoder beside frames collected for the old one.
  std::unique_lock lock(vehicleRuntime.runtimeMu);
  vehicleRuntime.renaultZoe = std::move(decoder);
  vehicleRuntime.profileError.clear();
  vehicleRuntime.renaultCapture.clear();
  return {};
}

void ensureRenaultProfileGuide() {
  if (appDir.empty()) return;
  const std::string guide = std::string(kProductName) + " v" + std::string(kProductVersion) +
                            " MULTI-BRAND — Renault Zoe\r\n\r\n" + kProfileGuideBody;
  (void)writeFileAtomic(pathFromUtf8(appDir) / "renault_zoe_profile_README.txt", guide);  // best effort
}

void renaultDecoderObserveLocked(const multibrand::FrameView& frame) {
  if (vehicleRuntime.renaultZoe) vehicleRuntime.renaultZoe->Observe(frame);
}

void renaultDecoderResetLocked() {
  if (vehicleRuntime.renaultZoe) vehicleRuntime.renaultZoe->Reset();
}

void zoeDetectorObserveLocked(const multibrand::FrameView& frame) {
  if (vehicleRuntime.zoeProbe) vehicleRuntime.zoeProbe->Observe(frame);
}

// Creates the detector when there is none, so one exists after every reset; the observe step above
// would silently drop frames without it.
void zoeDetectorResetLocked() {
  if (!vehicleRuntime.zoeProbe) vehicleRuntime.zoeProbe = std::make_shared<multibrand::ZoeProbeDetector>();
  vehicleRuntime.zoeProbe->Reset();
}

// The pointer is copied under the read lock and the snapshot is taken after its release. The copy
// keeps the decoder alive even if a reload replaces it in the meantime, and the runtime is not
// locked while the snapshot is made.
std::optional<multibrand::BatterySnapshot> renaultDecoderSnapshot() {
  std::shared_ptr<multibrand::RenaultZoeDecoder> decoder;
  {
    std::shared_lock lock(vehicleRuntime.runtimeMu);
    decoder = vehicleRuntime.renaultZoe;
  }
  if (!decoder) return std::nullopt;
  return decoder->Snapshot();
}

std::optional<RenaultProfileSummary> renaultProfileSummary() {
  std::shared_ptr<multibrand::RenaultZoeDecoder> decoder;
  {
    std::shared_lock lock(vehicleRuntime.runtimeMu);
    decoder = vehicleRuntime.renaultZoe;
  }
  if (!decoder) return std::nullopt;
  const multibrand::DecoderProfile profile = decoder->Profile();
  RenaultProfileSummary summary{profile.ProfileID, 0};
  if (profile.Signals) {
    // Counts only the enabled signals: three signals with one disabled give 2. A profile without a
    // signal list stays at 0.
    for (const auto& s : *profile.Signals) summary.enabledSignals += s.Enabled ? 1 : 0;
  }
  return summary;
}

}  // namespace twk

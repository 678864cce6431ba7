#pragma once
// Renault Zoe: a listening decoder driven by the user's decoder profile, with
// per-identifier statistics and a passive VIN search for discovery, plus the
// battery-controller replies of both generations. It never sends anything.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/error.h"
#include "multibrand/brand_decoder.h"
#include "multibrand/discovery.h"
#include "multibrand/frame.h"
#include "multibrand/profile.h"

namespace twk::multibrand {

struct DiscoveryReport {
  TimePoint CreatedAt{};
  std::string ProfileID;
  std::string DisplayName;
  bool PassiveOnly = true;
  int64_t FrameCount = 0;
  int32_t UniqueCANIDs = 0;
  // Frames of identifiers beyond the tracking limit: counted, not analysed.
  int64_t UntrackedFrames = 0;
  TimePoint FirstFrame{};
  TimePoint LastFrame{};
  int64_t Duration = 0;  // nanoseconds
  std::string VINCandidate;
  std::string VINCandidateSource;
  std::vector<FrameIDStats> Stats;
  std::vector<std::string> Notes;
};

class RenaultZoeDecoder : public BrandDecoder {
 public:
  static constexpr std::size_t MaxVINBufferChars = 128;
  static constexpr std::size_t MaxVINCandidates = 256;

  // Every frame the router passes, received or sent.
  void Observe(const FrameView& frame);
  DecoderProfile Profile() const;
  struct DiscoveryReport DiscoveryReport() const;

  // One whole battery-controller reply: 61 group ... (Phase 1) or 62 hi lo ... (Phase 2).
  bool ApplyZoePhase1Payload(uint8_t group, std::span<const uint8_t> reply, TimePoint time);
  bool ApplyZoePhase2Payload(uint16_t did, std::span<const uint8_t> reply, TimePoint time);

 private:
  friend Result<std::shared_ptr<RenaultZoeDecoder>> NewRenaultZoeDecoder(const DecoderProfile& profile);
  RenaultZoeDecoder(DecoderProfile profile, std::vector<compiledSignal> compiled);

  void resetExtrasLocked() override;
  void observeVINLocked(const FrameView& frame, TimePoint t);
  void applySignalLocked(const compiledSignal& signal, double v, TimePoint t);
  void refreshDerivedValuesLocked(TimePoint t);
  bool phase1FieldsLocked(uint8_t group, std::span<const uint8_t> reply, const std::string& source, TimePoint t);
  bool phase2FieldLocked(uint16_t did, std::span<const uint8_t> data, const std::string& source, TimePoint t);
  void succeedPhaseLocked(bool phase2, TimePoint t);

  DecoderProfile profile;
  std::vector<compiledSignal> compiled;
  FrameStatsTable stats;
  TimePoint first{};
  TimePoint last{};
  int64_t frames = 0;
  std::map<uint32_t, std::string> vinBuffers;
  std::map<std::string, int> vinHits;
};

// Refuses a profile of another brand, one that is not passive, or one that
// does not validate; the decoder comes back reset.
Result<std::shared_ptr<RenaultZoeDecoder>> NewRenaultZoeDecoder(const DecoderProfile& profile);

// Merge by index, then ascending by Index.
std::vector<IndexedNumber> upsertIndexed(std::vector<IndexedNumber> list, IndexedNumber entry);

// "%g": the shortest text that reads back as the same number, in exponent
// form below 1e-4 and from 1e6 on.
std::string shortestG(double v);

}  // namespace twk::multibrand

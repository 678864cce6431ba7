// What the brand controllers answer and broadcast, from a controller that lies:
// any reply to any identifier, for every decoder of the brand library, then the
// snapshot as the program writes it. A decoder takes a reply or refuses it; it
// never stores a number that is not finite (it would be written as null).
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "common/fuzz/fuzz_input.h"
#include "multibrand/bmw_i3.h"
#include "multibrand/export.h"
#include "multibrand/kia_ev6.h"
#include "multibrand/nissan_leaf.h"
#include "multibrand/json_form.h"
#include "multibrand/porsche_taycan.h"
#include "multibrand/renault_zoe.h"
#include "multibrand/volkswagen_meb.h"
#include "multibrand/zoe_probe_detector.h"

namespace {

using namespace twk::multibrand;

// The identifiers each decoder knows, so that most replies reach their decoding.
constexpr uint16_t kKiaDIDs[] = {0x0101, 0x0102, 0x0105};
constexpr uint16_t kPorscheDIDs[] = {0x028C, 0x1801, 0x1802, 0x1821, 0x1830, 0x1841, 0x1850, 0x1860,
                                     0x1870, 0x1E0E, 0x1E0F, 0x1E10, 0x1E1B, 0x1E1E, 0x1E33, 0x1E34, 0x1E3B};
constexpr uint16_t kVolkswagenDIDs[] = {0x028C, 0x1E3B, 0x1E3D, 0x2A0B, 0x1E40, 0x1E60, 0x1EA5};
constexpr uint8_t kNissanGroups[] = {0x01, 0x02, 0x04, 0x06, 0x61};
constexpr uint32_t kBMWIDs[] = {0x112, 0x1FA, 0x239, 0x40D, 0x431, 0x432};
constexpr uint8_t kZoeGroups[] = {0x01, 0x03, 0x04, 0x41};
constexpr uint16_t kZoeDIDs[] = {0x9001, 0x9002, 0x9003, 0x9005, 0x900D, 0x900E, 0x900F, 0x9012,
                                 0x9013, 0x9014, 0x9018, 0x9021, 0x9040, 0x9041, 0x9102, 0x9103};
constexpr uint32_t kZoeIDs[] = {0x7BB, 0x18DAF1DB, 0x7EC, 0x5D7, 0x42E};

template <class T, std::size_t N>
T pickFrom(twk::fuzz::Input& in, const T (&table)[N]) {
  const uint8_t p = in.u8();
  if (p < 0xF0) return table[p % N];
  return static_cast<T>(sizeof(T) == 1 ? in.u8() : sizeof(T) == 2 ? in.u16() : in.u32());
}

// A positive reply "62 hi lo ..." to the identifier most of the time.
std::vector<uint8_t> replyTo(twk::fuzz::Input& in, uint16_t identifier) {
  std::vector<uint8_t> reply;
  if (in.u8() < 0xE0) reply = {0x62, static_cast<uint8_t>(identifier >> 8), static_cast<uint8_t>(identifier)};
  const auto body = in.bytes(in.u8());
  reply.insert(reply.end(), body.begin(), body.end());
  return reply;
}

void noNulls(const nlohmann::ordered_json& j) {
  if (j.is_null()) std::abort();
  if (j.is_number_float() && !std::isfinite(j.get<double>())) std::abort();
  if (j.is_structured()) {
    for (const auto& e : j) noNulls(e);
  }
}

// A frame's time: mostly close to the last one, sometimes anywhere on the
// clock, so that gaps centuries long reach the frame statistics.
twk::TimePoint frameTime(twk::fuzz::Input& in, twk::TimePoint& clock) {
  const uint8_t how = in.u8();
  if (how < 0xE0) return clock += std::chrono::microseconds(in.u16());
  if (how < 0xF0) return twk::TimePoint{};  // "now"
  return twk::TimePoint(twk::TimePoint::duration(static_cast<int64_t>(in.u64())));
}

// The snapshot's JSON form as the program writes it, before it becomes text.
void check(const BrandDecoder& d, bool used) {
  if (used) noNulls(toJSON(d.Snapshot()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  twk::fuzz::Input in(data, size);
  BMWi3Decoder bmw;
  KiaEV6Decoder kia;
  NissanLeafDecoder nissan;
  PorscheTaycanDecoder porsche;
  VolkswagenMEBDecoder volkswagen;
  const auto zoe = NewRenaultZoeDecoder(defaultRenaultZoeProfile()).value;
  ZoeProbeDetector detector;
  const twk::TimePoint t = twk::TimePoint(std::chrono::seconds(1'700'000'000));
  twk::TimePoint clock = t;
  bool used[10] = {};
  while (!in.empty()) {
    const int which = in.u8() % 10;
    used[which] = true;
    switch (which) {
      case 0: {
        const uint16_t id = pickFrom(in, kKiaDIDs);
        (void)kia.ApplyDID(id, replyTo(in, id), t);
        break;
      }
      case 1: {
        const uint16_t id = pickFrom(in, kPorscheDIDs);
        (void)porsche.ApplyDID(id, replyTo(in, id), t);
        break;
      }
      case 2: {
        const uint16_t id = pickFrom(in, kVolkswagenDIDs);
        (void)volkswagen.ApplyDID(id, replyTo(in, id), t);
        break;
      }
      case 3: {
        const uint8_t group = pickFrom(in, kNissanGroups);
        std::vector<uint8_t> reply;
        if (in.u8() < 0xE0) reply = {0x61, group};
        const auto body = in.bytes(in.u8());
        reply.insert(reply.end(), body.begin(), body.end());
        (void)nissan.ApplyLBC(group, reply, t);
        break;
      }
      case 4: {
        Frame f;
        f.ID = pickFrom(in, kBMWIDs);
        f.Time = t;
        const auto body = in.bytes(in.u8() % 9);
        f.Data.assign(body.begin(), body.end());
        f.Direction = in.u8() < 0xF0 ? "RX" : "TX";
        bmw.Observe(f);
        break;
      }
      case 5: {
        // Any eight bytes as the routine's voltage: NaN and the infinities among them.
        const int32_t cell = static_cast<int32_t>(in.u8());
        const uint64_t bits = in.u64();
        double volts;
        std::memcpy(&volts, &bits, sizeof volts);
        (void)bmw.ApplyCellVoltage(cell, volts, t);
        break;
      }
      case 6: {
        // Any bus traffic passes the Renault decoder: statistics, VIN scan.
        Frame f;
        f.ID = pickFrom(in, kZoeIDs);
        f.Extended = in.flag();
        f.Time = frameTime(in, clock);
        const auto body = in.bytes(in.u8() % 9);
        f.Data.assign(body.begin(), body.end());
        f.Direction = in.u8() < 0xF0 ? "RX" : "TX";
        zoe->Observe(f);
        break;
      }
      case 7: {
        const uint8_t group = pickFrom(in, kZoeGroups);
        std::vector<uint8_t> reply;
        if (in.u8() < 0xE0) reply = {0x61, group};
        const auto body = in.bytes(in.u8());
        reply.insert(reply.end(), body.begin(), body.end());
        (void)zoe->ApplyZoePhase1Payload(group, reply, t);
        break;
      }
      case 8: {
        const uint16_t did = pickFrom(in, kZoeDIDs);
        (void)zoe->ApplyZoePhase2Payload(did, replyTo(in, did), t);
        break;
      }
      case 9: {
        // An armed probe and whatever the bus answers.
        ZoeReadProbe probe;
        probe.Generation = in.flag() ? ZoePhase2 : ZoePhase1;
        probe.ResponseID = pickFrom(in, kZoeIDs);
        probe.Service = in.flag() ? 0x22 : 0x21;
        probe.Identifier = probe.Service == 0x22 ? pickFrom(in, kZoeDIDs) : pickFrom(in, kZoeGroups);
        detector.Arm(probe, t, std::chrono::seconds(in.u8() % 8));
        Frame f;
        f.ID = in.flag() ? probe.ResponseID : pickFrom(in, kZoeIDs);
        f.Time = frameTime(in, clock);
        const auto body = in.bytes(in.u8() % 9);
        f.Data.assign(body.begin(), body.end());
        detector.Observe(f);
        break;
      }
    }
  }
  check(kia, used[0]);
  check(porsche, used[1]);
  check(volkswagen, used[2]);
  check(nissan, used[3]);
  check(bmw, used[4] || used[5]);
  check(*zoe, used[6] || used[7] || used[8]);
  if (used[6]) noNulls(nlohmann::ordered_json::parse(DiscoveryReportJSON(zoe->DiscoveryReport())));
  if (const auto [detection, confirmed] = detector.Result(); confirmed) {
    if (detection.PositiveResponses < 2 || detection.EvidenceDIDs.empty()) std::abort();
  }
  return 0;
}

#pragma once
// Renault Zoe identification: before a Zoe is polled, four read-only probes
// (two per generation) are sent twice and the generation detector confirms
// which one answers; the window thread adopts the confirmed generation and
// starts the battery-controller reader. A Phase 1 answer is first told apart
// from a Nissan Leaf, which answers on the same identifiers and service.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "common/clock.h"
#include "common/sync.h"
#include "multibrand/zoe_probe_detector.h"

namespace twk {

class J2534Connection;

// The four probes in the order they are sent.
const std::array<multibrand::ZoeReadProbe, 4>& zoeReadProbes();
// The eight request bytes of probe i (the read-only table's frame).
std::span<const uint8_t> zoeProbeRequestBytes(std::size_t i);

// The Tesla platform once the Tesla decoding has confirmed it, else empty.
std::string confirmedTeslaPlatformForAuto();
// True when the duration passed, false as soon as the stop signal closed.
bool waitZoeProbe(const StopSignal& stop, std::chrono::milliseconds duration);
// Present, still the active connection, connected, and the selected profile 0 or 3.
bool zoeProbeConnectionStillValid(const std::shared_ptr<J2534Connection>& connection);
// "Renault Zoe Phase 1 — ZE20/ZE40 • RX 0x7BB • DID 0x0001, 0x0003"
std::string zoeProbeSummary(const multibrand::ZoeDetection& detection);

// The one rule under which the identification runs and a confirmed
// generation is adopted: the selected profile is 0 or 3, the workspace is not
// the Tesla one, and automatic brand detection (which probes by itself) is not running.
bool zoeIdentificationAllowed();

// The detector's side of the vehicle runtime.
void armRenaultZoeProbe(const multibrand::ZoeReadProbe& probe, TimePoint at);
void recordRenaultZoeProbeTX(const multibrand::ZoeReadProbe& probe, std::span<const uint8_t> request, TimePoint at);
std::pair<multibrand::ZoeDetection, bool> currentZoeDetection();

// A confirmed Phase 1 generation is adopted only after the Nissan Leaf check
// said it is no Leaf; a Phase 2 one needs no check.
enum class ZoePhase1Verdict { Unchecked, Zoe, NissanLeaf };
ZoePhase1Verdict zoePhase1Verdict(const multibrand::ZoeDetection& detection);
void setZoePhase1Verdict(const multibrand::ZoeDetection& detection, ZoePhase1Verdict verdict);
// The Nissan Leaf's 96-cell group: 61 02 and at least 198 bytes.
bool isNissanLeafCellGroupReply(std::span<const uint8_t> reply);
// Sends the Leaf's cell-group read (service 0x21 group 0x02) on the given
// reader and judges the reply; a stopped query gives Unchecked.
class BrandReader;
ZoePhase1Verdict checkPhase1AgainstNissanLeaf(BrandReader& reader, const std::shared_ptr<J2534Connection>& connection,
                                              std::chrono::milliseconds timeout);

// Window thread: adopts a confirmed identification; true when adopted.
bool applyConfirmedZoeDetection(const multibrand::ZoeDetection& detection);

// Texts of the identification in a language (0..4, others Polish).
enum class ZoeIdentificationText { BusHint, Start, TeslaFound, SendError, NoAnswer, FilterError, NissanLeafFound };
std::string zoeIdentificationText(ZoeIdentificationText which, int language);

// The identification's own reader record (its task, stop and the Leaf check's query).
BrandReader& zoeIdentificationReader();

}  // namespace twk

/*
 * Carries frames between nodes and testers in simulated time. advanceTo asks nextEvent for the
 * earliest due time and runs step there, until nothing is due by its target. step polls the nodes
 * in the order they were added, sends their frames through carry, then releases delayed frames
 * that are due. Testers' frames enter through transmit instead, where silence applies but drops
 * and delay do not.
 */
#include "sim/virtual_bus.h"

#include <algorithm>

namespace twk::sim {
namespace {

// splitmix64: tiny, and the same on every compiler, so a seed means one run.
uint64_t nextRandom(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The smallest step of SimTime. nextEvent moves a time already handled on by this much, so a node
// that keeps reporting 5000 is next due at 5001 and advanceTo cannot circle at one instant.
constexpr SimTime kTick{1};

}  // namespace

CANFrame simFrame(uint32_t id, std::span<const uint8_t> data, bool extended) {
  CANFrame f;
  f.ID = id;
  f.Extended = extended;
  f.Data.assign(data.first(std::min<std::size_t>(data.size(), FrameData::kCapacity)));
  return f;
}

// Mixing in the pins gives buses with the same seed different drop sequences; the + 1 keeps a pin
// value of 0 from cancelling the factor.
VirtualBus::VirtualBus(BusPins pins, uint32_t bitRate, uint64_t seed)
    : pins_(pins), bitRate_(bitRate), rng_(seed ^ (static_cast<uint64_t>(pins) + 1) * 0x5851F42D4C957F2Dull) {}

SimNode& VirtualBus::addNode(std::unique_ptr<SimNode> node) {
  nodes_.push_back(std::move(node));
  return *nodes_.back();
}

void VirtualBus::attach(BusTap* tap) {
  if (std::find(taps_.begin(), taps_.end(), tap) == taps_.end()) taps_.push_back(tap);
}

void VirtualBus::detach(BusTap* tap) { std::erase(taps_, tap); }

bool VirtualBus::silentAt(SimTime t) const {
  if (!faults_.silentFrom || t < *faults_.silentFrom) return false;
  return !faults_.silentUntil || t < *faults_.silentUntil;
}

std::optional<SimTime> VirtualBus::nextEvent() const {
  std::optional<SimTime> next;
  auto consider = [&](SimTime t) {
    // Something already handled at the last step comes at the earliest one tick later.
    if (lastStep_ && t <= *lastStep_) t = *lastStep_ + kTick;
    if (!next || t < *next) next = t;
  };
  for (const auto& node : nodes_)
    if (auto due = node->nextDue(now_)) consider(*due);
  if (!delayed_.empty()) consider(delayed_.begin()->first);
  return next;
}

void VirtualBus::advanceTo(SimTime t) {
  for (;;) {
    const auto next = nextEvent();
    if (!next || *next > t) break;
    // A due time in the past runs now, so the clock never goes back.
    step(std::max(*next, now_));
  }
  now_ = std::max(now_, t);
}

void VirtualBus::step(SimTime at) {
  now_ = at;
  lastStep_ = at;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    scratch_.clear();
    nodes_[i]->poll(at, scratch_);
    for (const auto& f : scratch_) carry(f, i, at);
  }
  while (!delayed_.empty() && delayed_.begin()->first <= at) {
    auto node = delayed_.extract(delayed_.begin());
    deliverToTaps(std::move(node.mapped()), node.key(), nullptr);
  }
}

bool VirtualBus::dropForTesters(uint32_t id) {
  if (faults_.dropIDs.count(id)) return true;
  if (faults_.dropRate <= 0) return false;
  // The top 53 bits fill a double exactly, giving a value from 0 up to but not including 1; a rate
  // of 1 therefore drops everything.
  const double r = static_cast<double>(nextRandom(rng_) >> 11) / static_cast<double>(1ull << 53);
  return r < faults_.dropRate;
}

void VirtualBus::carry(const CANFrame& frame, std::size_t fromNode, SimTime at) {
  if (silentAt(at)) return;
  for (BusObserver* o : observers_) o->nodeSent(frame, at);
  // Nodes hear the frame before drops and delay are decided, so those faults affect testers alone.
  for (std::size_t j = 0; j < nodes_.size(); ++j)
    if (j != fromNode) nodes_[j]->receive(frame, at);
  if (dropForTesters(frame.ID)) return;
  if (faults_.delay.count() > 0) {
    delayed_.emplace(at + faults_.delay, frame);
    return;
  }
  deliverToTaps(frame, at, nullptr);
}

void VirtualBus::deliverToTaps(CANFrame frame, SimTime at, const BusTap* except) {
  frame.Timestamp = static_cast<uint32_t>(at.count());
  for (BusTap* tap : taps_)
    if (tap != except && tap->bitRate() == bitRate_) tap->deliver(frame, at);
}

bool VirtualBus::transmit(const CANFrame& frame, const BusTap* from) {
  // A null sender skips the bit rate check, and its frame then goes to every tap at the bus's
  // rate.
  if ((from && from->bitRate() != bitRate_) || silentAt(now_)) return false;
  for (BusObserver* o : observers_) o->testerSent(frame, now_);
  for (auto& node : nodes_) node->receive(frame, now_);
  deliverToTaps(frame, now_, from);  // other testers on the bus hear it too
  return true;
}

}  // namespace twk::sim

#pragma once
// The only frames the brand readers ever send: fixed tables made at compile
// time (a request's constructor is consteval, so nothing read at run time can
// make one), plus the flow control a reader answers a first frame with.
#include <array>
#include <cstdint>
#include <span>

namespace twk {

// How the reply to a request is recognised and what of it is handed over.
enum class ReplyRule : uint8_t {
  WholeMessage,        // any message from the response identifier, single or multi-frame
  PositiveDID,         // 62 hi lo ..., single or multi-frame; the whole message
  SingleFrameDIDData,  // 62 hi lo ... in one single frame; the bytes after the identifier
  CellRoutine,         // 71 kind AD 6E ... in one single frame; the message
};

class ReadRequest {
 public:
  consteval ReadRequest(uint32_t requestID, uint32_t responseID, std::array<uint8_t, 8> frame, ReplyRule rule,
                        uint16_t key)
      : requestID_(requestID), responseID_(responseID), frame_(frame), rule_(rule), key_(key) {}

  uint32_t requestID() const { return requestID_; }
  uint32_t responseID() const { return responseID_; }
  std::span<const uint8_t> frame() const { return frame_; }
  ReplyRule rule() const { return rule_; }
  uint8_t service() const { return frame_[1]; }
  // The group, the data identifier or the routine kind the reply must carry.
  uint16_t key() const { return key_; }

 private:
  uint32_t requestID_;
  uint32_t responseID_;
  std::array<uint8_t, 8> frame_;
  ReplyRule rule_;
  uint16_t key_;
};

// The flow control every reader sends: continue, no block limit, no separation time.
inline constexpr std::array<uint8_t, 8> kFlowControlFrame = {0x30, 0, 0, 0, 0, 0, 0, 0};

namespace read_requests {

consteval ReadRequest nissanGroup(uint8_t group) {
  return ReadRequest(0x79B, 0x7BB, {0x02, 0x21, group, 0, 0, 0, 0, 0}, ReplyRule::WholeMessage, group);
}
consteval ReadRequest kiaDID(uint16_t did) {
  return ReadRequest(0x7E4, 0x7EC, {0x03, 0x22, uint8_t(did >> 8), uint8_t(did), 0, 0, 0, 0}, ReplyRule::PositiveDID,
                     did);
}
consteval ReadRequest porscheDID(uint16_t did) {
  return ReadRequest(0x7E5, 0x7ED, {0x03, 0x22, uint8_t(did >> 8), uint8_t(did), 0, 0, 0, 0}, ReplyRule::PositiveDID,
                     did);
}
consteval ReadRequest vwDID(uint16_t did) {
  return ReadRequest(0x17FC007B, 0x17FE007B, {0x03, 0x22, uint8_t(did >> 8), uint8_t(did), 0x55, 0x55, 0x55, 0x55},
                     ReplyRule::SingleFrameDIDData, did);
}
// Renault Zoe: service 0x21 groups (Phase 1, 11-bit) and UDS 0x22 identifiers (Phase 2, 29-bit).
consteval ReadRequest zoeGroup(uint8_t group) {
  return ReadRequest(0x79B, 0x7BB, {0x02, 0x21, group, 0, 0, 0, 0, 0}, ReplyRule::WholeMessage, group);
}
consteval ReadRequest zoeDID(uint16_t did) {
  return ReadRequest(0x18DADBF1, 0x18DAF1DB, {0x03, 0x22, uint8_t(did >> 8), uint8_t(did), 0, 0, 0, 0},
                     ReplyRule::WholeMessage, did);
}
consteval ReadRequest bmwCellStart(uint8_t cell) {
  return ReadRequest(0x615, 0x607, {0x05, 0x31, 0x01, 0xAD, 0x6E, cell, 0, 0}, ReplyRule::CellRoutine, 0x01);
}
consteval ReadRequest bmwCellResults() {
  return ReadRequest(0x615, 0x607, {0x04, 0x31, 0x03, 0xAD, 0x6E, 0, 0, 0}, ReplyRule::CellRoutine, 0x03);
}

template <std::size_t N, std::size_t... I>
consteval std::array<ReadRequest, N> nissanGroupsAt(std::array<uint8_t, N> groups, std::index_sequence<I...>) {
  return std::array<ReadRequest, N>{nissanGroup(groups[I])...};
}
template <std::size_t N>
consteval std::array<ReadRequest, N> nissanGroups(std::array<uint8_t, N> groups) {
  return nissanGroupsAt(groups, std::make_index_sequence<N>());
}
template <std::size_t N, std::size_t... I>
consteval std::array<ReadRequest, N> kiaDIDsAt(std::array<uint16_t, N> ids, std::index_sequence<I...>) {
  return std::array<ReadRequest, N>{kiaDID(ids[I])...};
}
template <std::size_t N>
consteval std::array<ReadRequest, N> kiaDIDs(std::array<uint16_t, N> ids) {
  return kiaDIDsAt(ids, std::make_index_sequence<N>());
}
template <std::size_t N, std::size_t... I>
consteval std::array<ReadRequest, N> porscheDIDsAt(std::array<uint16_t, N> ids, std::index_sequence<I...>) {
  return std::array<ReadRequest, N>{porscheDID(ids[I])...};
}
template <std::size_t N>
consteval std::array<ReadRequest, N> porscheDIDs(std::array<uint16_t, N> ids) {
  return porscheDIDsAt(ids, std::make_index_sequence<N>());
}
template <std::size_t N, std::size_t... I>
consteval std::array<ReadRequest, N> vwDIDsAt(std::array<uint16_t, N> ids, std::index_sequence<I...>) {
  return std::array<ReadRequest, N>{vwDID(ids[I])...};
}
template <std::size_t N>
consteval std::array<ReadRequest, N> vwDIDs(std::array<uint16_t, N> ids) {
  return vwDIDsAt(ids, std::make_index_sequence<N>());
}
template <std::size_t N, std::size_t... I>
consteval std::array<ReadRequest, N> zoeDIDsAt(std::array<uint16_t, N> ids, std::index_sequence<I...>) {
  return std::array<ReadRequest, N>{zoeDID(ids[I])...};
}
template <std::size_t N>
consteval std::array<ReadRequest, N> zoeDIDs(std::array<uint16_t, N> ids) {
  return zoeDIDsAt(ids, std::make_index_sequence<N>());
}
template <std::size_t N>
consteval std::array<uint16_t, N> ascending(uint16_t from) {
  std::array<uint16_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<uint16_t>(from + i);
  return out;
}

}  // namespace read_requests

// Nissan Leaf.
inline constexpr auto kNissanFastGroups = read_requests::nissanGroups<4>({0x01, 0x04, 0x06, 0x61});
inline constexpr auto kNissanCellGroups = read_requests::nissanGroups<1>({0x02});

// Kia/Hyundai E-GMP.
inline constexpr auto kKiaFastDIDs = read_requests::kiaDIDs<2>({0x0101, 0x0105});
inline constexpr auto kKiaCellDIDs = read_requests::kiaDIDs<1>({0x0102});

// Porsche Taycan.
inline constexpr auto kPorscheStartDIDs = read_requests::porscheDIDs<13>(
    {0x028C, 0x1801, 0x1802, 0x180C, 0x180D, 0x180E, 0x1810, 0x1E0E, 0x1E0F, 0x1E10, 0x1E33, 0x1E34, 0x1E3B});
inline constexpr auto kPorscheStartOnlyDIDs = read_requests::porscheDIDs<2>({0x1E1B, 0x1E1C});
inline constexpr auto kPorscheFastDIDs = read_requests::porscheDIDs<5>({0x028C, 0x1801, 0x1802, 0x1E33, 0x1E34});
inline constexpr auto kPorscheSlowDIDs = read_requests::porscheDIDs<10>(
    {0x180C, 0x180D, 0x180E, 0x180F, 0x1810, 0x181C, 0x181D, 0x1E0E, 0x1E0F, 0x1E10});
// The 33 module cell identifiers (0x184F + cursor) and temperature identifiers (0x1820 + cursor).
inline constexpr auto kPorscheModuleCellDIDs = read_requests::porscheDIDs<33>(read_requests::ascending<33>(0x1850));
inline constexpr auto kPorscheModuleTempDIDs = read_requests::porscheDIDs<33>(read_requests::ascending<33>(0x1821));

// Renault Zoe: the identification probes (two per generation), then the
// battery-controller lists. The cell sweep: 0x9021 upward, leaving out every
// identifier whose lowest five bits are zero, 219 identifiers (to 0x9102).
inline constexpr std::array<ReadRequest, 4> kZoeProbeRequests = {
    read_requests::zoeGroup(0x01), read_requests::zoeGroup(0x03), read_requests::zoeDID(0x9001),
    read_requests::zoeDID(0x9005)};
inline constexpr std::array<ReadRequest, 3> kZoePhase1FastGroups = {
    read_requests::zoeGroup(0x01), read_requests::zoeGroup(0x03), read_requests::zoeGroup(0x04)};
inline constexpr std::array<ReadRequest, 1> kZoePhase1CellGroups = {read_requests::zoeGroup(0x41)};
inline constexpr auto kZoePhase2FastDIDs = read_requests::zoeDIDs<11>(
    {0x9001, 0x9002, 0x9003, 0x9005, 0x900D, 0x900E, 0x900F, 0x9012, 0x9013, 0x9014, 0x9018});
inline constexpr std::size_t kZoeCellSweepLength = 219;
inline constexpr auto kZoePhase2CellDIDs = []() consteval {
  return []<std::size_t... I>(std::index_sequence<I...>) consteval {
    // The n-th identifier (0-based) skips one identifier per 31 taken.
    return std::array<ReadRequest, kZoeCellSweepLength>{
        read_requests::zoeDID(static_cast<uint16_t>(0x9021 + I + I / 31))...};
  }(std::make_index_sequence<kZoeCellSweepLength>());
}();

// Volkswagen MEB.
inline constexpr auto kVWFastDIDs = read_requests::vwDIDs<4>({0x028C, 0x1E3B, 0x1E3D, 0x2A0B});
inline constexpr auto kVWCellDIDs = read_requests::vwDIDs<108>(read_requests::ascending<108>(0x1E40));

// BMW i3: the cell routine, start (cells 1..96) and results.
inline constexpr auto kBMWCellStarts = []() consteval {
  return []<std::size_t... I>(std::index_sequence<I...>) consteval {
    return std::array<ReadRequest, 96>{read_requests::bmwCellStart(static_cast<uint8_t>(I + 1))...};
  }(std::make_index_sequence<96>());
}();
inline constexpr ReadRequest kBMWCellResults = read_requests::bmwCellResults();

}  // namespace twk

// The best of the two decoders over the buses, and what decides "best".
#include <array>

#include "commanderdecoder/decoders.h"

namespace twk::commanderdecoder {
namespace {

// Trimming moves the ends of the view, so blanks are never copied. Upper-casing covers ASCII a to
// z alone and does not depend on the locale.
std::string upperTrimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

std::string teslaCarTypeFromVIN(std::string_view vin) {
  const std::string v = upperTrimmed(vin);
  if (v.size() < 4) return "";
  const std::string_view head = std::string_view(v).substr(0, 4);
  if (head == "5YJS") return "S";
  if (head == "5YJX" || head == "7SAX") return "X";
  if (head == "5YJ3" || head == "LRW3") return "3";
  if (head == "5YJY" || head == "7SAY" || head == "XP7Y" || head == "LRWY") return "Y";
  return "";
}

// A complete cycle outweighs other evidence: 24 S/X multiplexers give 30 + 24 = 54, 32 of a Model
// 3/Y give 62.
int decoderScore(const DecodeResult& r) {
  int s = 0;
  if (!r.VIN.empty()) s += 12;
  if (r.HavePack) s += 10;
  if (r.HaveSOC) s += 10;
  if (r.HaveEnergy) s += 12;
  if (r.HaveBeginningOfLife) s += 10;
  if (r.HaveEnergySOH) s += 4;
  if (r.HaveGroups) s += 30;
  // Counts without a complete cycle too, so partial coverage still ranks a bus.
  s += r.GroupMuxCount;
  if (r.HaveTemps) s += 3;
  if (r.HavePackMass) s += 3;
  if (r.HaveOdometer) s += 3;
  if (r.HaveContactor) s += 2;
  if (r.HaveLimits) s += 2;
  return s;
}

DecodeResult DecodeBest(const std::vector<Frame>& frames) {
  std::array<std::vector<Frame>, 4> buses;
  for (const Frame& f : frames) {
    // Also the bound of the index below; frames of other buses are dropped.
    if (f.Bus >= 0 && f.Bus <= 3) buses[static_cast<std::size_t>(f.Bus)].push_back(f);
  }
  DecodeResult best;
  // Starting at -1 lets a bus with frames but no decoded value (score 0) still give a result.
  int bestScore = -1, bestFrames = -1;
  for (int bus = 0; bus < 4; ++bus) {
    const std::vector<Frame>& own = buses[static_cast<std::size_t>(bus)];
    if (own.empty()) continue;
    // The order matters: a later result must be strictly better, so equal scores on one bus keep
    // the Model 3/Y decoder. Between buses, more frames break the tie, then the lower number.
    for (DecodeResult r : {decode3YFrames(own), decodeSXFrames(own)}) {
      r.Bus = bus;
      r.Frames = static_cast<int>(own.size());
      const int score = decoderScore(r);
      if (score > bestScore || (score == bestScore && r.Frames > bestFrames)) {
        bestScore = score;
        bestFrames = r.Frames;
        best = std::move(r);
      }
    }
  }
  return best;
}

}  // namespace twk::commanderdecoder

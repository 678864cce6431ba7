/*
 * Turns the user's JSON text into a list that decodes CAN frames into named values. Text passes
 * through parseSignalMap, where one malformed entry rejects the whole file, then compileSignalMap,
 * which drops unusable entries silently, and then the CompiledSignalList constructor, which builds
 * the lookup index. loadSignalMapFile swaps the finished list in under framesMu. Decoding uses
 * that same list and also writes its slot cache, so the caller of decodeFrameLocked must hold the
 * mutex for the whole call. The status texts need only the number of compiled entries.
 */
#include "link/signal_map.h"

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>

#include "services/builtin_files.h"
#include "services/folders.h"
#include "services/language.h"
#include "services/status.h"
#include "common/errorf.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "common/text.h"
#include "link/frames_mutex.h"
#include "link/signal_extract.h"

namespace twk {
namespace {

using Json = nlohmann::ordered_json;

// Reads one member of an entry; a JSON null counts as missing.
Error readBool(const Json& v, std::string_view key, std::size_t entry, bool& out) {
  if (v.is_null()) return {};
  if (!v.is_boolean()) return errorf("entry {}: \"{}\" must be true or false", entry, key);
  out = v.get<bool>();
  return {};
}

Error readText(const Json& v, std::string_view key, std::size_t entry, std::string& out) {
  if (v.is_null()) return {};
  if (!v.is_string()) return errorf("entry {}: \"{}\" must be a text", entry, key);
  out = v.get<std::string>();
  return {};
}

// Every whole number of the file is checked as the JSON number it is, before
// it becomes a field: a huge value must not wrap into a small one.
Error readInteger(const Json& v, std::string_view key, std::size_t entry, int32_t& out) {
  if (v.is_null()) return {};
  // A literal such as 8.0 is a floating-point number to the JSON library and is refused here. So
  // is an integer too long for 64 bits, which the parser stores as a double.
  if (!v.is_number_integer()) return errorf("entry {}: \"{}\" must be an integer", entry, key);
  // The library stores a non-negative literal as unsigned. Read as int64_t, 18446744073709551615
  // would become -1 and pass the signed range check, so it is compared as uint64_t first.
  const bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)
                                           : v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX;
  if (!fits) {
    return errorf("entry {}: \"{}\" {} is out of range ({} to {})", entry, key, v.dump(), INT32_MIN, INT32_MAX);
  }
  out = static_cast<int32_t>(v.get<int64_t>());
  return {};
}

Error readNumber(const Json& v, std::string_view key, std::size_t entry, double& out) {
  if (v.is_null()) return {};
  if (!v.is_number()) return errorf("entry {}: \"{}\" must be a number", entry, key);
  out = v.get<double>();
  return {};
}

// Stops at the first bad member. Unknown keys are ignored, and a missing or null key leaves the
// default of SignalDefinition in place. Keys are compared in lower case, so two spellings of one
// key in an entry both apply and the later one wins.
Error readDefinition(const Json& obj, std::size_t entry, SignalDefinition& d) {
  for (const auto& [rawKey, v] : obj.items()) {
    const std::string key = toLowerAscii(rawKey);
    Error e;
    if (key == "enabled") e = readBool(v, "enabled", entry, d.Enabled);
    else if (key == "id") e = readText(v, "id", entry, d.ID);
    else if (key == "section") e = readText(v, "section", entry, d.Section);
    else if (key == "name") e = readText(v, "name", entry, d.Name);
    else if (key == "startbit") e = readInteger(v, "startBit", entry, d.StartBit);
    else if (key == "length") e = readInteger(v, "length", entry, d.Length);
    else if (key == "factor") e = readNumber(v, "factor", entry, d.Factor);
    else if (key == "offset") e = readNumber(v, "offset", entry, d.Offset);
    else if (key == "unit") e = readText(v, "unit", entry, d.Unit);
    else if (key == "signed") e = readBool(v, "signed", entry, d.Signed);
    else if (key == "byteorder") e = readText(v, "byteOrder", entry, d.ByteOrder);
    if (e) return e;
  }
  return {};
}


}  // namespace

CompiledSignalList compiledSignals;

// Sorts indexes rather than the entries, so signals_ stays in file order. The sort must be stable
// to keep that order among equal identifiers: FrameIDs 0x200, 0x100, 0x200 give byID_ 1, 0, 2.
CompiledSignalList::CompiledSignalList(std::vector<CompiledSignal> signals) : signals_(std::move(signals)) {
  byID_.resize(signals_.size());
  for (uint32_t i = 0; i < byID_.size(); ++i) byID_[i] = i;
  std::stable_sort(byID_.begin(), byID_.end(),
                   [&](uint32_t a, uint32_t b) { return signals_[a].FrameID < signals_[b].FrameID; });
}

// Finds the first index entry for the frame's identifier by binary search and walks on while the
// identifier stays the same. If two entries share section and name, the one later in the file
// writes last.
void CompiledSignalList::decode(const CANFrame& frame, DecodedValues& values) {
  if (signals_.empty()) return;
  auto first = std::lower_bound(byID_.begin(), byID_.end(), frame.ID,
                                [&](uint32_t i, uint32_t id) { return signals_[i].FrameID < id; });
  if (first == byID_.end() || signals_[*first].FrameID != frame.ID) return;
  // Slots are valid only for the store that handed them out, so a different store means interning
  // every entry again. For the same store the names are not looked up again on later frames.
  if (boundStore_ != values.storeID()) {
    slots_.clear();
    // Filled in the order of signals_, not of byID_, which is why the loop below indexes slots_
    // with *it.
    for (const CompiledSignal& s : signals_) slots_.push_back(values.intern(s.Section, s.Name));
    boundStore_ = values.storeID();
  }
  for (auto it = first; it != byID_.end() && signals_[*it].FrameID == frame.ID; ++it) {
    const CompiledSignal& s = signals_[*it];
    const ExtractedField f = extractSignal(frame.Data.span(), s.StartBit, s.Length, s.ByteOrder);
    // A field that does not fit in this frame's data is skipped without a write, so a short frame
    // leaves the value decoded earlier as it was.
    if (!f.ok) continue;
    // The sign is applied to the raw field before scaling: 12 bits of 0xFFF with factor 0.1 and
    // offset 40 give 39.9 when signed and 449.5 when not. Raw values beyond 53 bits are rounded by
    // the double.
    const double x = s.Signed ? static_cast<double>(signExtend(f.raw, s.Length)) : static_cast<double>(f.raw);
    values.set(slots_[*it], x * s.Factor + s.Offset, s.Unit, frame.Time);
  }
}

Result<std::vector<SignalDefinition>> parseSignalMap(std::string_view json) {
  Json root;
  try {
    root = Json::parse(json.begin(), json.end());
  } catch (const Json::exception& e) {
    return {{}, Error(e.what())};
  }
  std::vector<SignalDefinition> out;
  // A file holding just null is a valid empty map, whereas an empty text has already failed in the
  // parser.
  if (root.is_null()) return {out, {}};
  if (!root.is_array()) return {{}, Error("the file must hold a JSON array of signal definitions")};
  for (std::size_t i = 0; i < root.size(); ++i) {
    const Json& item = root[i];
    SignalDefinition d;
    // A null item still takes its place as a default definition. Its Enabled is false, so
    // compileSignalMap drops it later.
    if (!item.is_null()) {
      if (!item.is_object()) return {{}, errorf("entry {}: must be a JSON object", i + 1)};
      if (Error e = readDefinition(item, i + 1, d)) return {{}, e};
    }
    out.push_back(std::move(d));
  }
  return {out, {}};
}

// Builds the number four bits per digit: "0x1A3" goes 0x1, 0x1A, 0x1A3. On failure id is left
// untouched.
bool parseSignalID(std::string_view text, uint32_t& id) {
  std::string s = toLowerAscii(text);
  if (startsWith(s, "0x")) s.erase(0, 2);
  const std::string_view t = trimSpace(s);
  if (t.empty()) return false;
  uint64_t v = 0;
  for (char c : t) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    v = (v << 4) | static_cast<uint64_t>(d);
    // Checked after each digit, so v never exceeds 36 bits and the shift cannot overflow.
    // "FFFFFFFF" passes, "100000000" fails at its ninth digit, and leading zeros do no harm.
    if (v > UINT32_MAX) return false;
  }
  id = static_cast<uint32_t>(v);
  return true;
}

std::vector<CompiledSignal> compileSignalMap(const std::vector<SignalDefinition>& definitions) {
  std::vector<CompiledSignal> out;
  for (const SignalDefinition& d : definitions) {
    // Whether the field fits in a frame is not known yet, as that depends on the data length;
    // extractSignal decides it for each frame.
    if (!d.Enabled || d.Length < 1 || d.Length > 64 || d.StartBit < 0) continue;
    uint32_t id = 0;
    if (!parseSignalID(d.ID, id)) continue;
    CompiledSignal c;
    static_cast<SignalDefinition&>(c) = d;
    // A missing "factor" also arrives here as 0, and multiplying by it would turn every reading
    // into the bare offset.
    if (c.Factor == 0) c.Factor = 1;
    if (c.ByteOrder.empty()) c.ByteOrder = "little";
    c.FrameID = id;
    out.push_back(std::move(c));
  }
  return out;
}

Error loadSignalMapFile(const std::filesystem::path& file, CompiledSignalList& into) {
  std::vector<CompiledSignal> compiled;
  auto [text, readErr] = readWholeFile(file);
  // A read error is not passed on: compiled stays empty and replaces the list below. A parse error
  // returns before the list is touched.
  if (!readErr) {
    auto [defs, parseErr] = parseSignalMap(text);
    if (parseErr) {
      setStatus("Błąd signal_map.json: " + parseErr.text());
      return parseErr;
    }
    compiled = compileSignalMap(defs);
  }
  // Indexing is done before the lock is taken, so threads waiting for framesMu are held up for the
  // move alone.
  CompiledSignalList list(std::move(compiled));
  std::lock_guard lock(framesMu);
  into = std::move(list);
  return {};
}

Error loadSignalMap() {
  initFolders();  // does nothing once the role's start has set the folders
  return loadSignalMapFile(pathFromUtf8(appDir) / "signal_map.json", compiledSignals);
}

// Indexes 1, 2 and 3 have their own texts; any other index gets the Polish one.
std::string signalMapStatusText(std::size_t n) {
  if (n > 0) {
    switch (languageIndex()) {
      case 1: return fmt::format("Signal map: {} active definitions from signal_map.json.", n);
      case 2: return fmt::format("Signalzuordnung: {} aktive Definitionen aus signal_map.json.", n);
      case 3: return fmt::format("Карта сигналов: {} активных определений из signal_map.json.", n);
      default: return fmt::format("Mapa sygnałów: {} aktywnych definicji z signal_map.json.", n);
    }
  }
  switch (languageIndex()) {
    case 1:
      return "Signal map: 0 active definitions. Raw CAN recording works independently. Edit signal_map.json to "
             "decode parameters.";
    case 2:
      return "Signalzuordnung: 0 aktive Definitionen. Die rohe CAN-Aufzeichnung funktioniert unabhängig. Bearbeiten "
             "Sie signal_map.json, um Parameter zu dekodieren.";
    case 3:
      return "Карта сигналов: 0 активных определений. Запись сырых CAN-кадров работает независимо. Отредактируйте "
             "signal_map.json для декодирования параметров.";
    default:
      return "Mapa sygnałów: 0 aktywnych definicji. Surowy rejestrator CAN działa niezależnie. Edytuj "
             "signal_map.json, aby dekodować parametry.";
  }
}

// The count is copied out so that framesMu is already released while the text is built.
std::string signalMapStatusText() {
  std::size_t n;
  {
    std::lock_guard lock(framesMu);
    n = compiledSignals.size();
  }
  return signalMapStatusText(n);
}

void decodeFrameLocked(const CANFrame& frame) { compiledSignals.decode(frame, decodedValues); }

// Works on a list and store of the caller's choice. Using one list with two stores in turn interns
// all its entries again at each switch.
void decodeFrameLocked(const CANFrame& frame, CompiledSignalList& signals, DecodedValues& values) {
  signals.decode(frame, values);
}

std::string_view signalMapSampleText() { return builtinSignalMapSample(); }

}  // namespace twk

/*
 * Gathers drivers into one Collection in order: registry findings, then fixed install paths, then
 * a recursive scan of the makers' folders. The first finding of a path wins, so a registry entry
 * keeps its name and vendor when the scan meets the same file later. Paths are compared through
 * pathKey, and withArch fills in the machine type from the file's own header before a device is
 * added. Ranking comes last, once the whole collection is there. A root, key or folder that cannot
 * be read only shortens the list.
 */
#include "link/j2534_discovery.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <set>

#include "common/path_text.h"
#include "common/text.h"
#include "common/utf.h"
#include "platform/process.h"

namespace twk {
namespace fs = std::filesystem;

namespace {

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// DLLPath must be set before this call, because the file is opened here. On the architectures
// runningProgramArch can name, a missing or non-PE file yields "unknown" and so counts as not
// compatible.
void withArch(J2534Device& d) {
  d.Arch = peMachine(d.DLLPath);
  d.Compatible = d.Arch == runningProgramArch();
}

struct KnownLocation {
  const char* name;
  const char* path;
};

constexpr std::array<KnownLocation, 6> kKnownLocations{{
    {"MongoosePro JLR", "C:\\Program Files (x86)\\Drew Technologies, Inc\\J2534\\MongoosePro JLR\\monp1432.dll"},
    {"MongoosePro JLR", "C:\\Program Files\\Drew Technologies, Inc\\J2534\\MongoosePro JLR\\monp1464.dll"},
    {"MongoosePro JLR", "C:\\Program Files (x86)\\Drew Technologies\\MongoosePro JLR\\MongooseProJLR.dll"},
    {"MongoosePro JLR", "C:\\Program Files\\Drew Technologies\\MongoosePro JLR\\MongooseProJLR.dll"},
    {"JLR VCI", "C:\\Program Files (x86)\\JLR VCI\\JLRVCI2534.DLL"},
    {"JLR VCI", "C:\\Program Files\\JLR VCI\\JLRVCI2534.DLL"},
}};

// A collection that keeps the first finding of each library path.
class Collection {
 public:
  // False means the path was already held, and the new finding is dropped even if it carries more
  // detail.
  bool add(J2534Device d) {
    if (!seen_.insert(pathKey(d.DLLPath)).second) return false;
    devices_.push_back(std::move(d));
    return true;
  }
  bool known(const std::string& path) const { return seen_.count(pathKey(path)) != 0; }
  std::vector<J2534Device>& devices() { return devices_; }

 private:
  std::set<std::string> seen_;
  std::vector<J2534Device> devices_;
};

bool isDriverFileName(const std::string& fileName) {
  const std::string lower = toLowerAscii(fileName);
  // The size test must come first: for a name shorter than four characters, size() - 4 would wrap
  // round and compare would throw.
  if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".dll") != 0) return false;
  return contains(lower, "2534") || contains(lower, "monp") || contains(lower, "mongoose") || contains(lower, "jlr");
}

void scanFolder(const fs::path& folder, Collection& out) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
  // A failed step ends the walk but keeps what was found so far. The type test has its own error
  // code, so one unreadable entry is skipped without stopping the loop.
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    const std::string fileName = utf8FromPath(it->path().filename());
    if (!isDriverFileName(fileName)) continue;
    const std::string path = utf8FromPath(it->path());
    // Tested before withArch, so the header of a file already listed is not read again.
    if (out.known(path)) continue;
    J2534Device d;
    d.Name = fileName;
    d.DLLPath = path;
    d.Source = "skan folderów";
    withArch(d);
    out.add(std::move(d));
  }
}

}  // namespace

// Chosen when the program is built. The strings must match those of peMachine exactly, since
// withArch compares the two.
std::string runningProgramArch() {
#if defined(__i386__) || defined(_M_IX86)
  return "x86";
#elif defined(__x86_64__) || defined(_M_X64)
  return "x64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "ARM64";
#else
  return "unknown";
#endif
}

// Replaces $NAME and ${NAME} by environment values; an unset variable becomes empty text. Inserted
// values are not expanded again, and %NAME% passes through unchanged.
std::string expandDollarVariables(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '$' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    std::string name;
    std::size_t next;
    if (s[i + 1] == '{') {
      const std::size_t close = s.find('}', i + 2);
      // Without a closing brace only the "$" is copied here and the scan goes on behind it, so
      // "${AB" comes out as it went in.
      if (close == std::string::npos) {
        out += s[i];
        continue;
      }
      name = s.substr(i + 2, close - i - 2);
      next = close + 1;
    } else {
      // The bare form stops at the first character outside isNameChar: "$ProgramFiles(x86)" looks
      // up ProgramFiles and keeps "(x86)" as text. Such names need the braces.
      std::size_t j = i + 1;
      while (j < s.size() && isNameChar(s[j])) ++j;
      if (j == i + 1) {
        out += s[i];
        continue;
      }
      name = s.substr(i + 1, j - i - 1);
      next = j;
    }
    out += platform::environmentVariable(name).value_or("");
    // The loop's own ++i then lands on next. For "${A}b", next is 4, i becomes 3 and the scan
    // resumes at "b".
    i = next - 1;
  }
  return out;
}

// Works on the text alone and never touches the disk, so links are not followed.
// "C:/A//B/../x.DLL" splits into A, B, "..", x.DLL; the ".." removes B, and the key is
// "c:\a\x.dll".
std::string pathKey(const std::string& path) {
  // The path as Windows reads it: either separator, doubled separators and "."
  // count for nothing, ".." goes up; case does not matter.
  std::string p = path;
  std::replace(p.begin(), p.end(), '/', '\\');
  std::string prefix;
  std::size_t start = 0;
  if (p.size() >= 2 && p[1] == ':') {
    prefix = p.substr(0, 2);
    start = 2;
  } else if (p.rfind("\\\\", 0) == 0) {
    prefix = "\\\\";
    start = 2;
  }
  const bool rooted = start < p.size() && p[start] == '\\';
  std::vector<std::string> parts;
  std::size_t i = start;
  while (i <= p.size()) {
    const std::size_t j = std::min(p.find('\\', i), p.size());
    const std::string part = p.substr(i, j - i);
    if (part.empty() || part == ".") {
    } else if (part == ".." && !parts.empty() && parts.back() != "..") {
      // At the root there is nothing left to remove, so "C:\..\a" gives "c:\a", while a relative
      // "..\a" keeps its "..".
      parts.pop_back();
    } else if (part != ".." || !rooted) {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out = prefix;
  if (rooted) out.push_back('\\');
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out.push_back('\\');
    out.append(parts[k]);
  }
  if (out.empty()) return ".";
  return toLowerAscii(out);
}

// The points add up: "MongoosePro JLR" with monp1432.dll gets 50 + 40 + 20 = 110, a "JLR VCI"
// entry only 20.
int deviceScore(const J2534Device& d) {
  const std::string text = toLowerAscii(d.Name + " " + d.DLLPath);
  int score = 0;
  if (contains(text, "mongoosepro jlr")) score += 50;
  if (contains(text, "monp1432") || contains(text, "monp1464")) score += 40;
  if (contains(text, "jlr")) score += 20;
  return score;
}

void rankDevices(std::vector<J2534Device>& devices) {
  std::stable_sort(devices.begin(), devices.end(), [](const J2534Device& a, const J2534Device& b) {
    // Compatibility outranks any score: a loadable driver with 0 points comes before one with 110
    // of another machine type. Full ties keep their discovery order, thanks to the stable sort.
    if (a.Compatible != b.Compatible) return a.Compatible;
    const int sa = deviceScore(a), sb = deviceScore(b);
    if (sa != sb) return sa > sb;
    return toLowerAscii(a.Name) < toLowerAscii(b.Name);
  });
}

std::string peMachine(const std::string& path) {
  std::ifstream in(pathFromUtf8(path), std::ios::binary);
  if (!in) return "unknown";
  auto readAt = [&](std::streamoff at, void* into, std::size_t n) {
    in.seekg(at);
    in.read(static_cast<char*>(into), static_cast<std::streamsize>(n));
    // A short read counts as failure, which catches truncated files. It also leaves the stream in
    // a failed state, so callers give up at the first false.
    return static_cast<std::size_t>(in.gcount()) == n;
  };
  uint8_t mz[2];
  uint8_t lfanew[4];
  if (!readAt(0, mz, 2) || mz[0] != 'M' || mz[1] != 'Z' || !readAt(0x3C, lfanew, 4)) return "unknown";
  // The offset of the PE header is stored lowest byte first: 80 00 00 00 gives 0x80. Widening each
  // byte before the shift keeps a high top byte out of the sign bit of an int.
  const uint32_t peAt = uint32_t{lfanew[0]} | uint32_t{lfanew[1]} << 8 | uint32_t{lfanew[2]} << 16 | uint32_t{lfanew[3]} << 24;
  uint8_t header[6];
  if (!readAt(peAt, header, 6) || header[0] != 'P' || header[1] != 'E' || header[2] != 0 || header[3] != 0) {
    return "unknown";
  }
  const unsigned machine = header[4] | header[5] << 8;
  switch (machine) {
    case 0x14C: return "x86";
    case 0x8664: return "x64";
    case 0xAA64: return "ARM64";
    default: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "0x%X", machine);
      return buf;
    }
  }
}

Result<std::string> regReadString(platform::RegistryKey& key, const std::string& name) {
  return platform::readRegistryString(key, name);
}

Result<std::vector<J2534Device>> enumeratePassThruRoot(const std::string& root, uint32_t view,
                                                       const std::string& viewLabel) {
  auto [rootKey, err] = platform::registry().openLocalMachine(root, view);
  if (err) return {{}, err};
  std::vector<J2534Device> out;
  for (uint32_t index = 0;; ++index) {
    std::string subkey;
    const int32_t status = rootKey->subkeyName(index, subkey);
    // Any failure ends the walk: a call that keeps failing would never reach the end.
    if (status != 0) break;
    // The subkey is opened in the same view it was listed in, since another view may not contain
    // it.
    auto [key, keyErr] = platform::registry().openLocalMachine(root + "\\" + subkey, view);
    if (keyErr) continue;
    const std::string name = regReadString(*key, "Name").value;
    const std::string vendor = regReadString(*key, "Vendor").value;
    // Each filled value becomes a device of its own, so one registration can yield up to three.
    for (const char* valueName : {"FunctionLibrary", "FunctionLibrary32", "FunctionLibrary64"}) {
      const std::string path = expandDollarVariables(std::string(trimSpace(regReadString(*key, valueName).value)));
      if (path.empty()) continue;
      J2534Device d;
      d.Name = name.empty() ? subkey : name;
      d.Vendor = vendor;
      d.DLLPath = path;
      d.Registry = root + "\\" + subkey;
      d.Source = viewLabel + " / " + valueName;
      withArch(d);
      out.push_back(std::move(d));
    }
  }
  return {std::move(out), {}};
}

Result<std::vector<J2534Device>> discoverJ2534Devices() {
  Collection found;
  for (const char* root : {"SOFTWARE\\PassThruSupport.04.04", "SOFTWARE\\PassThruSupport.05.00"}) {
    const std::pair<uint32_t, const char*> views[] = {{platform::kRegistryView32, "rejestr 32-bit"},
                                                      {platform::kRegistryView64, "rejestr 64-bit"},
                                                      {platform::kRegistryViewDefault, "rejestr domyślny"}};
    // On 64-bit Windows the default view repeats one of the other two. Its repeats are dropped by
    // add, and the label of the earlier view stays.
    for (const auto& [view, label] : views) {
      auto [devices, err] = enumeratePassThruRoot(root, view, label);
      if (err) continue;
      for (auto& d : devices) found.add(std::move(d));
    }
  }
  for (const auto& k : kKnownLocations) {
    std::error_code ec;
    if (found.known(k.path) || !fs::exists(pathFromUtf8(k.path), ec)) continue;
    J2534Device d;
    d.Name = k.name;
    d.DLLPath = k.path;
    d.Source = "znana lokalizacja";
    withArch(d);
    found.add(std::move(d));
  }
  for (const char* maker : {"Drew Technologies, Inc", "JLR VCI", "OPUS"}) {
    // In a 32-bit process on 64-bit Windows both variables name the same folder; the second scan
    // then adds nothing new.
    for (const char* variable : {"ProgramFiles", "ProgramFiles(x86)"}) {
      const auto base = platform::environmentVariable(variable);
      if (!base || base->empty()) continue;
      scanFolder(pathFromUtf8(*base) / maker, found);
    }
  }
  rankDevices(found.devices());
  return {std::move(found.devices()), {}};
}

}  // namespace twk

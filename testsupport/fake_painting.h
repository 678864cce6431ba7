#pragma once
// Painting calls for native tests: fonts and brushes get made-up handles, and
// colours, visual styles and picture loads are remembered in order.
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/painting.h"

namespace twk::testing {

struct FontCall {
  int height, weight;
  std::string face;
};

struct ImageLoad {
  std::filesystem::path path;
  int type, width, height;
  uint32_t flags;
  std::thread::id thread;  // the thread that asked
};

class FakePainting : public platform::Painting {
 public:
  std::vector<FontCall> fonts;
  std::vector<uint32_t> brushes;                              // colours, in creation order
  std::map<platform::Handle, uint32_t> background, text;      // device context -> last colour
  std::vector<std::pair<platform::Handle, std::string>> styles;  // (control, visual style)
  // Loads and recolourings, guarded by mu once loadsAnywhere lets tasks make pictures.
  std::vector<ImageLoad> loads;
  std::vector<platform::Handle> recoloured;  // bitmaps, in order
  bool failLoads = false;
  bool loadsAnywhere = false;  // answers loadsOnAnyThread
  mutable std::mutex mu;
  std::vector<ImageLoad> loadsNow() const {
    std::lock_guard lock(mu);
    return loads;
  }
  std::vector<platform::Handle> recolouredNow() const {
    std::lock_guard lock(mu);
    return recoloured;
  }

  platform::Handle createFont(int height, int weight, std::string_view face) override;
  platform::Handle createSolidBrush(uint32_t colour) override;
  void setBackgroundColour(platform::Handle dc, uint32_t colour) override { background[dc] = colour; }
  void setTextColour(platform::Handle dc, uint32_t colour) override { text[dc] = colour; }
  void setVisualStyle(platform::Handle window, std::string_view style) override { styles.emplace_back(window, style); }
  platform::Handle loadImageFile(const std::filesystem::path& path, int type, int width, int height,
                                 uint32_t flags) override;
  void recolourBitmap(platform::Handle bitmap, uint32_t (*)(uint32_t)) override {
    std::lock_guard lock(mu);
    recoloured.push_back(bitmap);
  }
  bool loadsOnAnyThread() const override { return loadsAnywhere; }

 private:
  platform::Handle next_ = 0x7000;  // guarded by mu
};

class ScopedFakePainting {
 public:
  ScopedFakePainting() { platform::installPainting(&fake); }
  ~ScopedFakePainting() { platform::installPainting(nullptr); }
  FakePainting fake;
};

}  // namespace twk::testing

// Off Windows nothing is painted (native tests install their own).
#ifndef _WIN32
#include "platform/painting.h"

namespace twk::platform {
namespace {

// Every call is accepted: handles come back as 0 and the setters do nothing, so code that paints
// runs the same path with no drawing system behind it.
class NoPainting final : public Painting {
 public:
  Handle createFont(int, int, std::string_view) override { return 0; }
  Handle createSolidBrush(uint32_t) override { return 0; }
  void setBackgroundColour(Handle, uint32_t) override {}
  void setTextColour(Handle, uint32_t) override {}
  void setVisualStyle(Handle, std::string_view) override {}
  Handle loadImageFile(const std::filesystem::path&, int, int, int, uint32_t) override { return 0; }
  void recolourBitmap(Handle, uint32_t (*)(uint32_t)) override {}
};

NoPainting noPainting;

}  // namespace

// Returns the one stateless object by reference; the caller does not own it.
Painting& systemPainting() { return noPainting; }

}  // namespace twk::platform
#endif

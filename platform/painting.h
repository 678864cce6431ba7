#pragma once
// Fonts, brushes, device-context colours, visual styles and pictures from
// files: the painting calls of the window system, one method per call.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/window_system.h"

namespace twk::platform {

constexpr int kImageBitmap = 0;  // IMAGE_BITMAP
constexpr int kImageIcon = 1;    // IMAGE_ICON

class Painting {
 public:
  virtual ~Painting() = default;
  // A font of the face at height (negative: character height in pixels) and weight; 0 on failure.
  virtual Handle createFont(int height, int weight, std::string_view face) = 0;
  // A solid brush of a colour 0x00BBGGRR; 0 on failure.
  virtual Handle createSolidBrush(uint32_t colour) = 0;
  virtual void setBackgroundColour(Handle deviceContext, uint32_t colour) = 0;
  virtual void setTextColour(Handle deviceContext, uint32_t colour) = 0;
  // SetWindowTheme(window, style, no list); a missing style library does nothing.
  virtual void setVisualStyle(Handle window, std::string_view style) = 0;
  // LoadImageW from a file; 0 when it cannot be loaded.
  virtual Handle loadImageFile(const std::filesystem::path& path, int type, int width, int height, uint32_t flags) = 0;
  // Every pixel of a 24- or 32-bit picture loaded as a DIB section rewritten
  // through map (colours 0x00BBGGRR); any other bitmap is left alone.
  virtual void recolourBitmap(Handle bitmap, uint32_t (*map)(uint32_t colour)) = 0;
  // Whether loadImageFile and recolourBitmap may run on a task beside the
  // window thread (a picture made there is the window thread's to show).
  virtual bool loadsOnAnyThread() const { return false; }
};

// The installed painting calls (the system's, which do nothing off Windows).
Painting& painting();
// Installs p (not owned); nullptr puts the system's back.
void installPainting(Painting* p);

}  // namespace twk::platform

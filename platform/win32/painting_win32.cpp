// The real painting calls; uxtheme is bound by name from the system folder.
#include <windows.h>

#include "platform/painting.h"
#include "platform/win32/system_library.h"
#include "platform/win32/wide.h"

namespace twk::platform {
namespace {

class Win32Painting final : public Painting {
 public:
  Handle createFont(int height, int weight, std::string_view face) override {
    return reinterpret_cast<Handle>(CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                                DEFAULT_PITCH | FF_DONTCARE, wide(face).c_str()));
  }
  Handle createSolidBrush(uint32_t colour) override { return reinterpret_cast<Handle>(CreateSolidBrush(colour)); }
  void setBackgroundColour(Handle dc, uint32_t colour) override { SetBkColor(reinterpret_cast<HDC>(dc), colour); }
  void setTextColour(Handle dc, uint32_t colour) override { SetTextColor(reinterpret_cast<HDC>(dc), colour); }
  void setVisualStyle(Handle window, std::string_view style) override {
    using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
    // Looked up on the first call and kept for later ones; a failed lookup is kept too, and
    // styling then does nothing.
    static const auto setTheme = systemProc<SetWindowThemeFn>(L"uxtheme.dll", "SetWindowTheme");
    if (setTheme) setTheme(reinterpret_cast<HWND>(window), wide(style).c_str(), nullptr);
  }
  Handle loadImageFile(const std::filesystem::path& path, int type, int width, int height, uint32_t flags) override {
    // The flags pass through unchanged, so the caller has to include LR_LOADFROMFILE for the path
    // to be read as a file.
    return reinterpret_cast<Handle>(LoadImageW(nullptr, path.c_str(), static_cast<UINT>(type), width, height, flags));
  }
  // GDI objects belong to the process, not to the thread that made them.
  bool loadsOnAnyThread() const override { return true; }
  // Replaces every pixel in place with what map returns for it; bitmaps it cannot handle are left
  // as they were.
  void recolourBitmap(Handle bitmap, uint32_t (*map)(uint32_t colour)) override {
    DIBSECTION dib{};
    // Only a DIB section fills the whole structure and has pixels in our memory; a device bitmap
    // reports a smaller size and is skipped.
    if (GetObjectW(reinterpret_cast<HGDIOBJ>(bitmap), sizeof dib, &dib) != sizeof dib || !dib.dsBm.bmBits) return;
    const int bytesPerPixel = dib.dsBm.bmBitsPixel / 8;
    // Only 24 and 32 bit pixels have one byte per channel at fixed places.
    if (bytesPerPixel != 3 && bytesPerPixel != 4) return;
    GdiFlush();  // drawing still queued on the bitmap comes first
    auto* rows = static_cast<uint8_t*>(dib.dsBm.bmBits);
    for (LONG y = 0; y < dib.dsBm.bmHeight; ++y) {
      // Rows are padded to four bytes: at 24 bits a width of 3 uses 9 bytes, but the next row
      // starts 12 further on.
      uint8_t* p = rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(dib.dsBm.bmWidthBytes);
      for (LONG x = 0; x < dib.dsBm.bmWidth; ++x, p += bytesPerPixel) {
        // map sees a COLORREF, red in the low byte: stored 10 20 30 (hex) becomes 0x102030. The
        // fourth byte of a 32 bit pixel is neither shown to map nor changed.
        const uint32_t out = map(static_cast<uint32_t>(p[2]) | static_cast<uint32_t>(p[1]) << 8 |
                                 static_cast<uint32_t>(p[0]) << 16);  // stored blue, green, red
        p[0] = static_cast<uint8_t>(out >> 16);
        p[1] = static_cast<uint8_t>(out >> 8);
        p[2] = static_cast<uint8_t>(out);
      }
    }
  }
};

Win32Painting win32Painting;

}  // namespace

Painting& systemPainting() { return win32Painting; }

}  // namespace twk::platform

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
    static const auto setTheme = systemProc<SetWindowThemeFn>(L"uxtheme.dll", "SetWindowTheme");
    if (setTheme) setTheme(reinterpret_cast<HWND>(window), wide(style).c_str(), nullptr);
  }
  Handle loadImageFile(const std::filesystem::path& path, int type, int width, int height, uint32_t flags) override {
    return reinterpret_cast<Handle>(LoadImageW(nullptr, path.c_str(), static_cast<UINT>(type), width, height, flags));
  }
};

Win32Painting win32Painting;

}  // namespace

Painting& systemPainting() { return win32Painting; }

}  // namespace twk::platform

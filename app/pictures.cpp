// The pictures of the window: the pack picture of the battery page, the logo
// and the window icon, loaded from the files of the program folder.
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/control_handles.h"
#include "services/folders.h"
#include "app/pack_picture.h"
#include "app/window_pictures.h"
#include "app/main_window.h"
#include "app/static_colors.h"
#include "app/theme.h"
#include "app/ui_ops.h"
#include "platform/win_messages.h"
#include "common/path_text.h"
#include "platform/painting.h"

namespace twk {
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kLoadFromFile = 0x10;       // LR_LOADFROMFILE
constexpr uint32_t kCreateDibSection = 0x2000; // LR_CREATEDIBSECTION
constexpr uint32_t kDefaultSize = 0x40;        // LR_DEFAULTSIZE
constexpr platform::WParam kIconSmall = 0, kIconBig = 1;

int packBitmapWidth = 0, packBitmapHeight = 0;
int packBitmapView = -1;
int packBitmapTheme = -1;
platform::Handle sidebarLogoIcon = 0, startLogoIcon = 0;

// The file in the program folder, or nothing when it cannot be examined.
std::optional<fs::path> programFile(std::string_view name) {
  const fs::path path = pathFromUtf8(appDir.empty() ? "." : appDir) / name;
  std::error_code ec;
  if (!fs::exists(path, ec) || ec) return std::nullopt;
  return path;
}

}  // namespace

void loadBatteryPackImageSized(int width, int height) {
  if (!batteryPackImage || width < 1 || height < 1) return;
  // The view and the theme count too: a switch of either at the same size needs another picture.
  const int theme = uiTheme.load();
  if (packBitmap && packBitmapWidth == width && packBitmapHeight == height && packBitmapView == batteryView &&
      packBitmapTheme == theme) {
    return;
  }
  const auto path = programFile(batteryView == 1 ? "battery_pack_sx.bmp" : "battery_pack_model3.bmp");
  if (!path) return;
  const platform::Handle bitmap =
      platform::painting().loadImageFile(*path, platform::kImageBitmap, width, height, kLoadFromFile | kCreateDibSection);
  if (!bitmap) return;
  // The drawing on its near-white ground would stand out of the dark page as a bright panel.
  if (theme == 1) platform::painting().recolourBitmap(bitmap, darkPackPicturePixel);
  const platform::Handle previous = packBitmap;
  packBitmap = bitmap;
  packBitmapWidth = width;
  packBitmapHeight = height;
  packBitmapView = batteryView;
  packBitmapTheme = theme;
  sendMessage(batteryPackImage, win::STM_SETIMAGE, platform::kImageBitmap, static_cast<platform::LParam>(bitmap));
  if (previous) platform::windowSystem().deleteObject(previous);
}

void resetPackBitmapSize() {
  packBitmapWidth = 0;
  packBitmapHeight = 0;
}

void loadBatteryPackImage() { loadBatteryPackImageSized(880, 560); }

void loadSidebarLogo() {
  const auto path = programFile("Tarnwick_Network.ico");
  if (!path) return;
  platform::Painting& p = platform::painting();
  const platform::Handle logo = p.loadImageFile(*path, platform::kImageIcon, 96, 96, kLoadFromFile);
  if (!logo) return;
  sidebarLogoIcon = logo;  // the logos live as long as the process
  sendMessage(sidebarLogoImage, win::STM_SETIMAGE, platform::kImageIcon, static_cast<platform::LParam>(logo));
  if (!startLogoImage) return;
  if (const platform::Handle big = p.loadImageFile(*path, platform::kImageIcon, 180, 180, kLoadFromFile)) {
    startLogoIcon = big;
    sendMessage(startLogoImage, win::STM_SETIMAGE, platform::kImageIcon, static_cast<platform::LParam>(big));
  }
}

void loadWindowIcon(platform::Handle window) {
  const auto path = programFile("Tarnwick_Network.ico");
  if (!path) return;
  const platform::Handle icon =
      platform::painting().loadImageFile(*path, platform::kImageIcon, 0, 0, kLoadFromFile | kDefaultSize);
  if (!icon) return;
  sendMessage(window, win::WM_SETICON, kIconBig, static_cast<platform::LParam>(icon));
  sendMessage(window, win::WM_SETICON, kIconSmall, static_cast<platform::LParam>(icon));
}

}  // namespace twk

namespace twk {

bool packImageLoaded() { return packBitmap != 0; }
void forgetPackImageSize() { resetPackBitmapSize(); }
void refreshBatteryPackImage() { loadBatteryPackImageSized(packBitmapWidth, packBitmapHeight); }

}  // namespace twk

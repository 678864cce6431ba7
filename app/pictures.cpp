// The pictures of the window: the pack picture of the battery page, the logo
// and the window icon, loaded from the files of the program folder.
#include <condition_variable>
#include <filesystem>
#include <mutex>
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
#include "common/sync.h"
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

std::optional<fs::path> packPictureFile(int view) {
  return programFile(view == 1 ? "battery_pack_sx.bmp" : "battery_pack_model3.bmp");
}

// Which picture: the view's, at a size, in a theme's appearance.
struct PackPictureKey {
  int view = -1, width = 0, height = 0, theme = -1;
  bool operator==(const PackPictureKey&) const = default;
};

platform::Handle makePackPicture(const fs::path& file, const PackPictureKey& k) {
  platform::Painting& p = platform::painting();
  const platform::Handle bitmap =
      p.loadImageFile(file, platform::kImageBitmap, k.width, k.height, kLoadFromFile | kCreateDibSection);
  // The drawing on its near-white ground would stand out of the dark page as a bright panel.
  if (bitmap && k.theme == 1) p.recolourBitmap(bitmap, darkPackPicturePixel);
  return bitmap;
}

// A picture made by a task while the page that shows it is hidden (reading
// and scaling the file takes longer than the window may take to answer): the
// window thread takes it when it shows that picture, or makes it itself when
// it is not there yet.
struct PreparedPackPicture {
  std::mutex mu;
  std::condition_variable made;
  std::optional<std::pair<PackPictureKey, fs::path>> wanted;  // guarded by mu: the next to make
  PackPictureKey key;                                          // guarded by mu
  platform::Handle bitmap = 0;                                 // guarded by mu: made for key
  bool making = false;                                         // guarded by mu
};

PreparedPackPicture& preparedPack() {
  static PreparedPackPicture p;
  return p;
}

void makeWantedPackPictures() {
  PreparedPackPicture& p = preparedPack();
  std::unique_lock lock(p.mu);
  while (p.wanted) {
    const auto [key, file] = std::move(*p.wanted);
    p.wanted.reset();
    lock.unlock();
    const platform::Handle made = makePackPicture(file, key);
    lock.lock();
    if (p.bitmap) platform::windowSystem().deleteObject(p.bitmap);
    p.bitmap = made;
    p.key = key;
  }
  p.making = false;
  p.made.notify_all();
}

void preparePackPicture(const PackPictureKey& k) {
  const auto file = packPictureFile(k.view);
  if (!file) return;
  PreparedPackPicture& p = preparedPack();
  {
    std::lock_guard lock(p.mu);
    if (p.bitmap && p.key == k) return;
    p.wanted.emplace(k, *file);
    if (p.making) return;
    p.making = true;
  }
  startTask(makeWantedPackPictures);
}

// The prepared picture of k, taken from the shelf; 0 when there is none. A
// picture made for another view, size or theme is not wanted any more.
platform::Handle takePreparedPackPicture(const PackPictureKey& k) {
  PreparedPackPicture& p = preparedPack();
  std::lock_guard lock(p.mu);
  if (!p.bitmap) return 0;
  const platform::Handle bitmap = p.bitmap;
  p.bitmap = 0;
  if (p.key == k) return bitmap;
  platform::windowSystem().deleteObject(bitmap);
  return 0;
}

PackPictureKey shownPackPicture() { return {packBitmapView, packBitmapWidth, packBitmapHeight, packBitmapTheme}; }

}  // namespace

void loadBatteryPackImageSized(int width, int height) {
  if (!batteryPackImage || width < 1 || height < 1) return;
  // The view and the theme count too: a switch of either at the same size needs another picture.
  const PackPictureKey want{batteryView, width, height, uiTheme.load()};
  if (packBitmap && shownPackPicture() == want) return;
  platform::Handle bitmap = takePreparedPackPicture(want);
  if (!bitmap) {
    const auto file = packPictureFile(want.view);
    if (!file) return;
    bitmap = makePackPicture(*file, want);
    if (!bitmap) return;
  }
  const platform::Handle previous = packBitmap;
  packBitmap = bitmap;
  packBitmapWidth = width;
  packBitmapHeight = height;
  packBitmapView = want.view;
  packBitmapTheme = want.theme;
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

bool waitForPackPicturesMade(std::chrono::milliseconds limit) {
  PreparedPackPicture& p = preparedPack();
  std::unique_lock lock(p.mu);
  return p.made.wait_for(lock, limit, [&] { return !p.making; });
}

void refreshBatteryPackImageBeforeShown() {
  if (!packBitmap || !batteryPackImage || packBitmapWidth < 1 || packBitmapHeight < 1) return;
  const PackPictureKey want{batteryView, packBitmapWidth, packBitmapHeight, uiTheme.load()};
  if (shownPackPicture() == want) return;
  if (platform::windowSystem().visibleFlag(batteryPackImage) || !platform::painting().loadsOnAnyThread()) {
    refreshBatteryPackImage();
    return;
  }
  preparePackPicture(want);
}

void forgetPreparedPackPicture() {
  PreparedPackPicture& p = preparedPack();
  std::lock_guard lock(p.mu);
  if (p.bitmap) platform::windowSystem().deleteObject(p.bitmap);
  p.bitmap = 0;
  p.wanted.reset();
}

}  // namespace twk

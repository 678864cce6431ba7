#include "services/app_settings.h"

#include <nlohmann/json.hpp>

#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>

#include "services/folders.h"
#include "services/language.h"
#include "services/shell_window.h"
#include "services/status.h"
#include "services/vehicle_profile_keys.h"
#include "common/errorf.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "common/sync.h"
#include "common/text.h"

namespace twk {
namespace fs = std::filesystem;

std::atomic<int> uiTheme{0};
std::atomic<int> savedVehicleProfile{0};

namespace {

std::string jsonText(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

enum class Unusable { Unreadable, Oversized, Invalid };

// The reason in Polish, English, German, Russian and Czech.
std::array<std::string_view, 5> reasonTexts(Unusable why) {
  switch (why) {
    case Unusable::Unreadable:
      return {"nie daje się odczytać", "cannot be read", "ist nicht lesbar", "не читается", "nelze přečíst"};
    case Unusable::Oversized:
      return {"jest większy niż 1 MiB", "is larger than 1 MiB", "ist größer als 1 MiB", "больше 1 МиБ",
              "je větší než 1 MiB"};
    case Unusable::Invalid:
      break;
  }
  return {"nie jest poprawnym plikiem ustawień", "is not a valid settings file", "ist keine gültige Einstellungsdatei",
          "не является корректным файлом настроек", "není platný soubor nastavení"};
}

void reportUnusableFile(const fs::path& path, Unusable why) {
  const std::string file = utf8FromPath(path);
  const auto r = reasonTexts(why);
  setStatus(LocalizedText(
      fmt::format("Plik {} {} — użyto ustawień domyślnych, plik pozostawiono bez zmian.", file, r[0]),
      fmt::format("The file {} {} — default settings are in use, the file was left as it is.", file, r[1]),
      fmt::format("Die Datei {} {} — Standardeinstellungen aktiv, die Datei bleibt unverändert.", file, r[2]),
      fmt::format("Файл {} {} — действуют настройки по умолчанию, файл оставлен без изменений.", file, r[3]),
      fmt::format("Soubor {} {} — platí výchozí nastavení, soubor zůstal beze změny.", file, r[4])));
}

}  // namespace

fs::path appSettingsPath() {
  if (appDir.empty()) initFolders();
  return pathFromUtf8(appDir) / kSettingsFileName;
}

std::string formatAppSettings(const AppSettings& settings) {
  std::string out = "{\n  \"theme\": " + jsonText(settings.theme);
  if (!settings.vehicleProfile.empty()) out += ",\n  \"vehicle_profile\": " + jsonText(settings.vehicleProfile);
  out += "\n}";
  return out;
}

Result<AppSettings> parseAppSettings(std::string_view text) {
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return {{}, Error("niepoprawny JSON")};
  if (!doc.is_object()) return {{}, Error("to nie jest obiekt JSON")};
  AppSettings s;
  for (const auto& [name, target] : {std::pair{"theme", &s.theme}, std::pair{"vehicle_profile", &s.vehicleProfile}}) {
    const auto it = doc.find(name);
    if (it == doc.end()) continue;
    if (!it->is_string()) return {{}, errorf("\"{}\" nie jest tekstem", name)};
    *target = it->get<std::string>();
  }
  return {std::move(s), {}};
}

void loadAppSettings() {
  uiTheme = 0;
  savedVehicleProfile = 0;
  const fs::path path = appSettingsPath();
  std::error_code ec;
  // A first start has no file yet: that is no fault and says nothing.
  const fs::file_status st = fs::status(path, ec);
  if (st.type() == fs::file_type::not_found) return;
  if (ec) {
    reportUnusableFile(path, Unusable::Unreadable);
    return;
  }
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) {
    reportUnusableFile(path, Unusable::Unreadable);
    return;
  }
  if (size > kSettingsFileLimit) {
    reportUnusableFile(path, Unusable::Oversized);
    return;
  }
  auto [text, readErr] = readWholeFile(path);
  if (readErr) {
    reportUnusableFile(path, Unusable::Unreadable);
    return;
  }
  auto [settings, parseErr] = parseAppSettings(text);
  if (parseErr) {
    reportUnusableFile(path, Unusable::Invalid);
    return;
  }
  uiTheme = equalsIgnoreCase(settings.theme, "dark") ? 1 : 0;
  savedVehicleProfile = vehicleProfileFromKey(settings.vehicleProfile);
}

namespace {

// The file the window thread saved last and that is not written yet. One
// writer at a time (the task, or the window thread as the session ends),
// always the newest: the last save is what the file holds.
struct SettingsWriter {
  // Held while a record is written: records reach the file in the order they were taken.
  std::mutex writing;
  std::mutex mu;
  std::condition_variable written;
  std::condition_variable released;
  std::optional<std::pair<fs::path, std::string>> due;  // guarded by mu
  bool running = false;                                 // guarded by mu
  bool held = false;                                    // guarded by mu
};

SettingsWriter& settingsWriter() {
  static SettingsWriter w;
  return w;
}

// Takes the due record and writes it, w.mu let go meanwhile; false when none was due.
bool writeDueRecordLocked(SettingsWriter& w, std::unique_lock<std::mutex>& lock) {
  if (!w.due) return false;
  const auto [path, text] = std::move(*w.due);
  w.due.reset();
  lock.unlock();
  (void)writeFileAtomic(path, text);  // a failed save keeps the theme for this run
  lock.lock();
  return true;
}

void writeDueSettings() {
  SettingsWriter& w = settingsWriter();
  {
    std::unique_lock lock(w.mu);
    w.released.wait(lock, [&] { return !w.held; });
  }
  for (;;) {
    std::lock_guard write(w.writing);
    std::unique_lock lock(w.mu);
    if (!writeDueRecordLocked(w, lock)) {
      w.running = false;
      w.written.notify_all();
      return;
    }
  }
}

}  // namespace

void saveAppSettings() {
  const AppSettings s{uiTheme.load() == 1 ? "dark" : "light", std::string(vehicleProfileKey(savedVehicleProfile.load()))};
  fs::path path = appSettingsPath();
  std::string text = formatAppSettings(s);
  if (!mainWindow.load()) {
    (void)writeFileAtomic(path, text);
    return;
  }
  // The window thread leaves the file to a task: a write may wait on the disk
  // for longer than the window may take to answer.
  SettingsWriter& w = settingsWriter();
  {
    std::lock_guard lock(w.mu);
    w.due.emplace(std::move(path), std::move(text));
    if (w.running) return;
    w.running = true;
  }
  startTask(writeDueSettings);
}

void writeSavedAppSettingsNow() {
  SettingsWriter& w = settingsWriter();
  std::lock_guard write(w.writing);
  std::unique_lock lock(w.mu);
  (void)writeDueRecordLocked(w, lock);
}

void holdAppSettingsWritesForTests(bool hold) {
  SettingsWriter& w = settingsWriter();
  {
    std::lock_guard lock(w.mu);
    w.held = hold;
  }
  w.released.notify_all();
}

bool waitForAppSettingsSaved(std::chrono::milliseconds limit) {
  SettingsWriter& w = settingsWriter();
  std::unique_lock lock(w.mu);
  return w.written.wait_for(lock, limit, [&] { return !w.running && !w.due; });
}

}  // namespace twk

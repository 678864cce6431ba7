/*
 * Turns the state of a diagnostic session into one HTML page and saves it. Capture copies frames
 * and decoded values under one lock, then gathers the vehicle and connection texts. The page
 * builder works from that copy, so live records may go on changing meanwhile. The writer derives
 * the file name from the vehicle name and the captured time, has the page built, writes it and
 * reports through replaceable hooks. A caller captures first and passes the result to the writer.
 */
#include "report/session_export.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <system_error>

#include "services/dialogs.h"
#include "services/shell_window.h"
#include "services/status.h"
#include "services/workspace.h"
#include "common/file_write.h"
#include "common/hex.h"
#include "common/path_text.h"
#include "common/product_version.h"
#include "common/safe_filename.h"
#include "common/time_format.h"
#include "link/active_connection.h"
#include "link/decoded_value_rules.h"
#include "link/decoded_values.h"
#include "link/frames_mutex.h"
#include "link/j2534_connection.h"
#include "report/html_text.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/frame_queue.h"
#include "vehicle/frame_road_view.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace fs = std::filesystem;

namespace {


// The style is embedded in the page, so the saved file needs no stylesheet beside it.
constexpr std::string_view kExportStyle =
    "<style>"
    "body{font-family:Arial,sans-serif;background:#f5f7fb;color:#172033;margin:32px}"
    "h1{color:#1b4f9c}"
    ".card{background:#fff;padding:18px;border-radius:10px;margin:14px 0}"
    "table{width:100%;border-collapse:collapse}"
    "th,td{border:1px solid #d9deea;padding:7px;text-align:left}"
    "th{background:#eef2fa}"
    ".note{background:#fff8dd;border-left:4px solid #d6a400}"
    "</style>";

// The notes are appended as they stand, markup included, so their text must already be valid HTML.
constexpr std::string_view kRenaultNote =
    "<div class='card note'><b>Renault Zoe — odczyt OBD:</b> automatyczna identyfikacja używa wyłącznie UDS 0x22 i "
    "wymaga zgodnych odpowiedzi z pojazdu. Program nie zmienia sesji diagnostycznej, nie kasuje DTC i nie steruje "
    "elementami auta. Wartości baterii są pokazywane tylko ze zweryfikowanych definicji; pozostałe mają status n/a. "
    "Pełny materiał zapisuje funkcja „Zapisz sesję”.</div>";
constexpr std::string_view kTeslaNote =
    "<div class='card note'><b>Tesla:</b> raport korzysta z zachowanej warstwy dekoderów linii 0.5.x. Funkcje aktywne "
    "pozostają oddzielone od pasywnego odczytu i wymagają świadomego uruchomienia.</div>";
// The automatic profile and the other makes: what the program did on the bus,
// without claims about a make it may not be talking to.
constexpr std::string_view kReadOnlyNote =
    "<div class='card note'><b>Tryb tylko do odczytu:</b> raport zawiera ramki odebrane z magistrali CAN oraz "
    "odpowiedzi na zapytania odczytowe. Program nie zmienia sesji diagnostycznej, nie kasuje DTC i nie steruje "
    "elementami auta.</div>";

std::string_view noteFor(int profile) {
  switch (profile) {
    case kProfileRenaultZoe: return kRenaultNote;
    case kProfileTesla3Y:
    case kProfileTeslaSX: return kTeslaNote;
    default: return kReadOnlyNote;
  }
}

// Escaping keeps a '<' or '&' in a decoded name or unit visible as a character instead of being
// read as markup.
void exportCell(std::string& out, std::string_view text) {
  out += "<td>";
  appendHtmlEscaped(out, text);
  out += "</td>";
}

// Only the text is escaped. The label goes in raw, so it has to be a fixed string without markup
// characters.
void line(std::string& out, std::string_view label, std::string_view text) {
  out += "<b>";
  out += label;
  out += ":</b> ";
  appendHtmlEscaped(out, text);
  out += "<br>";
}

// Takes the values by copy because it sorts them; the caller's input stays in its captured order.
void appendValueRows(std::string& out, std::vector<DecodedValue> values) {
  // By the joined text Section + Name, in byte order; the key breaks ties.
  const auto joined = [](const DecodedValue& v) { return v.Section + v.Name; };
  // The joined text has no separator, so sections are not strictly grouped: "A"+"A", "AB"+"A" and
  // "A"+"Z" sort as "AA", "ABA", "AZ", putting section AB between two rows of A. Equal joins such
  // as "A"+"BC" and "AB"+"C" are settled by section, "A" first.
  std::sort(values.begin(), values.end(), [&](const DecodedValue& a, const DecodedValue& b) {
    const std::string ja = joined(a), jb = joined(b);
    if (ja != jb) return ja < jb;
    return a.Section < b.Section;
  });
  for (const DecodedValue& v : values) {
    out += "<tr>";
    exportCell(out, v.Section);
    exportCell(out, v.Name);
    exportCell(out, formatDecodedValueText(v));
    exportCell(out, v.Unit);
    exportCell(out, formatTimeOfDayMillis(v.Time));
    out += "</tr>";
  }
}

// Skips the oldest frames and lists the rest oldest first: with 2500 frames, first is 1500 and
// rows 1500 to 2499 are written. Comparing before subtracting matters, since the unsigned
// difference would wrap for fewer than 1000 frames.
void appendFrameRows(std::string& out, const std::vector<CANFrame>& frames) {
  const std::size_t first = frames.size() > kSessionExportFrameLimit ? frames.size() - kSessionExportFrameLimit : 0;
  for (std::size_t i = first; i < frames.size(); ++i) {
    const CANFrame& f = frames[i];
    out += "<tr><td>";
    out += formatTimeOfDayMillis(f.Time);
    out += "</td>";
    exportCell(out, directionText(f.Direction));
    // The ID is upper-case hex without prefix or padding, so 0x0A shows as "A". The DLC column is
    // the number of stored data bytes.
    out += fmt::format("<td>{:X}</td><td>{}</td><td>{}</td></tr>", f.ID, f.Data.size(), hexBytes(f.Data.span()));
  }
}

}  // namespace

std::string sessionExportHTML(const SessionExportInput& in) {
  std::string out;
  // A size estimate that only saves reallocations; the string grows if it is too low. Frames are
  // capped as in the table: 100 values and 5000 frames reserve 4096 + 16000 + 110000 = 130096
  // bytes.
  out.reserve(4096 + in.values.size() * 160 + std::min(in.frames.size(), kSessionExportFrameLimit) * 110);
  out += "<!doctype html><html><head><meta charset='utf-8'><title>Tarnwick Diagnostics</title>";
  out += kExportStyle;
  out += "</head><body>";

  out += "<h1>";
  appendHtmlEscaped(out, fmt::format("{} v{} MULTI-BRAND", kProductName, kProductVersion));
  out += " — raport diagnostyczny</h1>";

  const CivilTime c = localCivilTime(in.time);
  out += fmt::format("<div class='card'><b>Data:</b> {:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}<br>", c.year, c.month,
                     c.day, c.hour, c.minute, c.second);
  line(out, "Profil", in.profileName);
  line(out, "Pojazd", in.vehicleName);
  // Platform and VIN lines disappear when empty, whereas profile, vehicle and status keep their
  // label even with no text.
  if (!in.platform.empty()) line(out, "Platforma", in.platform);
  if (!in.vin.empty()) line(out, "VIN", in.vin);
  line(out, "Status", in.statusLine);
  if (in.connection) {
    line(out, "Interfejs", in.connection->deviceName);
    line(out, "DLL", in.connection->dllPath);
  }
  // Counts all captured frames, not the rows below: with 2500 captured it says 2500 while the
  // table lists 1000.
  out += fmt::format("<b>Liczba ramek w pamięci sesji:</b> {}</div>", in.frames.size());

  out += noteFor(in.profile);

  out += "<div class='card'><h2>Dane rzeczywiste</h2><table><tr><th>Sekcja</th><th>Parametr</th><th>Wartość</th>"
         "<th>Jednostka</th><th>Czas</th></tr>";
  appendValueRows(out, in.values);
  out += "</table></div>";

  out += "<div class='card'><h2>Ostatnie ramki CAN</h2><table><tr><th>Czas</th><th>Kierunek</th><th>ID</th>"
         "<th>DLC</th><th>Dane</th></tr>";
  appendFrameRows(out, in.frames);
  out += "</table></div></body></html>";
  return out;
}

// Zero padding makes one vehicle's files sort by time within a folder: 5 March at 07:08:09 ends in
// "0305_070809.html". The name resolves to whole seconds, so two exports with the same vehicle and
// second get the same name.
std::string sessionExportFileName(std::string_view vehicleName, TimePoint time) {
  const CivilTime c = localCivilTime(time);
  return fmt::format("Raport_{}_{:04d}{:02d}{:02d}_{:02d}{:02d}{:02d}.html", reportSafeFilename(vehicleName), c.year,
                     c.month, c.day, c.hour, c.minute, c.second);
}

SessionExportInput captureSessionExport(std::string statusLine, TimePoint time) {
  SessionExportInput in;
  {
    // One lock covers both copies, so no holder of framesMu can change the records between them.
    // The block must end before the vehicle texts are fetched, because those calls may lock
    // framesMu themselves.
    std::lock_guard lock(framesMu);
    storedFrames.appendTo(in.frames);
    in.values = decodedValues.snapshot();
  }
  in.time = time;
  // Read once and stored, so the profile name here and the note chosen later for the page follow
  // the same value.
  in.profile = currentVehicleProfileMode();
  // The page is Polish whatever the interface language.
  in.profileName = vehicleProfileDisplayName(in.profile, 0, workspaceBrand.load());
  // These take the runtime and decoder locks, and in the Tesla profiles framesMu, themselves.
  in.vehicleName = currentVehicleDisplayName();
  in.platform = currentVehiclePlatformDisplay();
  in.vin = currentVehicleVIN();
  in.statusLine = std::move(statusLine);
  // The local shared_ptr keeps the connection object alive while both texts are read, even if the
  // active connection is replaced meanwhile. When it is null, the page leaves out both interface
  // lines.
  if (const std::shared_ptr<J2534Connection> connection = loadActiveConnection()) {
    in.connection = SessionExportConnection{connection->deviceName(), connection->dllPath()};
  }
  return in;
}

std::optional<fs::path> writeSessionExport(const fs::path& folder, const SessionExportInput& in,
                                           SessionExportShell shell) {
  // Each hook is filled in on its own, so a caller can replace one and keep the live behaviour of
  // the others. The shell is passed by value, so this changes only the local copy.
  if (!shell.status) shell.status = [](std::string_view text) { setStatus(text); };
  if (!shell.message) shell.message = showMessage;
  if (!shell.openFile) shell.openFile = openFile;
  if (!shell.refreshSessionList) {
    shell.refreshSessionList = [] {
      // The view is looked up inside the callback, where it is used; without a view there is
      // nothing to refresh.
      runOnWindowThread([] {
        if (FrameRoadView* view = frameRoadView()) view->refreshSessionList();
      });
    };
  }
  std::error_code ignored;
  fs::create_directories(folder, ignored);  // a failure shows as the write's error
  const fs::path path = folder / sessionExportFileName(in.vehicleName, in.time);
  // The page is complete in memory before the write starts. On an error the function returns here,
  // so the list is not refreshed and no file is opened.
  if (Error err = writeFileAtomic(path, sessionExportHTML(in))) {
    shell.message("Raport HTML", err.text(), kErrorBox);
    return std::nullopt;
  }
  // Normalising removes "." and ".." parts, so "a/./b/../c" is shown as "a/c". The status line and
  // openFile get this text, while the caller gets the path as it was joined.
  const std::string shown = utf8FromPath(path.lexically_normal());
  shell.refreshSessionList();
  shell.status("Zapisano raport HTML: " + shown);
  shell.openFile(shown);
  return path;
}

}  // namespace twk

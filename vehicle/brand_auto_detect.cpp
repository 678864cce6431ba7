/*
 * Works out which make of car is connected by trying one make after another and stopping at the
 * first that is confirmed. The first two stages wait for a confirmation to appear, while the later
 * ones send requests and judge the replies. Progress and result are written to brandAutoDetection
 * under its mutex, and a window message then tells the main window to look there. Each way out of
 * detect, as well as an exception, ends in finishBrandAutoDetection, so a run always leaves a
 * result.
 */
#include "vehicle/brand_auto_detect.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "services/brand_auto_detection.h"
#include "services/language.h"
#include "services/shell_window.h"
#include "link/active_connection.h"
#include "link/j2534_connection.h"
#include "link/usb_monitor.h"
#include "platform/win_messages.h"
#include "vehicle/brand_reader.h"
#include "vehicle/brand_readers.h"
#include "vehicle/connection_flow.h"
#include "vehicle/renault_steps.h"
#include "vehicle/runtime.h"
#include "vehicle/zoe_identification.h"

namespace twk {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;


// The language is read at each call, so a switch during detection shows from the next text on.
void progress(int percent, BrandAutoText text) { postBrandAutoProgress(percent, brandAutoText(text, uiLanguage.load())); }

// Ends the run without a make: brand -1 and no sub-profile.
void finishDetectionWith(BrandAutoText text) { finishBrandAutoDetection(-1, 0, brandAutoText(text, uiLanguage.load())); }

bool usbInterfacePresent() {
  const USBQueryResult r = detectTargetUSB();
  // Only a definite answer from the query is used, whether it says present or absent.
  if (r.outcome != USBQueryResult::Outcome::Unknown) return r.present();
  return lastUSBState().first;  // a query that could not tell keeps what the monitor knew
}

// Polls until found() or the stage's time is up; the detection runs to its end, so it sleeps plainly.
template <class Found>
bool pollFor(std::chrono::milliseconds stage, Found found) {
  const auto until = Clock::now() + stage;
  for (;;) {
    // The condition is tested before the clock, so it runs at least once and once more after the
    // last sleep. A stage can therefore overrun its time by about one 100 ms step.
    if (found()) return true;
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(100ms);
  }
}

// Both are needed: an answer without error within 3.2 s, and one that has the form of a cell group
// reply. A refusal or an unrelated reply counts as no.
bool nissanLeafAnswers(const std::shared_ptr<J2534Connection>& connection) {
  auto [reply, err] = nissanLeafReader().query(connection, kNissanCellGroups[0], 3200ms);
  return !err && isNissanLeafCellGroupReply(reply);
}

const char* const kNissanFound = "Wykryto: Nissan Leaf / LBC. Uruchamianie profilu Nissan…";

void detect() {
  if (!usbInterfacePresent()) return finishDetectionWith(BrandAutoText::NoUSB);
  progress(8, BrandAutoText::Opening);
  // An open connection is reused. Whether opening a new one worked is judged by loading the active
  // connection again.
  if (!loadActiveConnection()) connectRegisteredDevice();
  // This copy of the pointer keeps the connection object alive through all stages, even if the
  // active one is replaced meanwhile.
  const std::shared_ptr<J2534Connection> connection = loadActiveConnection();
  if (!connection) return finishDetectionWith(BrandAutoText::CannotOpen);

  // Cleared before the first stage and not before the second: matching frames that arrive during
  // the first 1.8 s already count, so the second stage may succeed on its first test.
  resetBMWi3Detection();

  progress(18, BrandAutoText::Tesla);
  std::string tesla;
  // The lambda stores the platform name as it tests it, so the name that ended the wait is the one
  // used below. An empty name means not confirmed yet.
  if (pollFor(1800ms, [&] { return !(tesla = confirmedTeslaPlatformForAuto()).empty(); })) {
    const bool sx = tesla == "SX";
    // Brand 2 covers both platforms, and the second number tells them apart: 2 for "SX", 1 for any
    // other name.
    return finishBrandAutoDetection(2, sx ? 2 : 1,
                                    std::string("Wykryto: ") + (sx ? "Tesla Legacy S/X" : "Tesla Model 3/Y") +
                                        ". Uruchamianie profilu Tesla…");
  }

  progress(34, BrandAutoText::BMW);
  // Nothing is sent in this stage; it only looks at the tally that received frames fill.
  if (pollFor(1400ms, bmwI3DetectionConfirmed)) {
    return finishBrandAutoDetection(6, 0, "Wykryto: BMW i3 / SME. Uruchamianie profilu BMW…");
  }

  progress(48, BrandAutoText::Renault);
  {
    // The lock covers the reset alone and is released before the probes, which take well over 220
    // ms each with their pauses.
    std::unique_lock lock(vehicleRuntime.runtimeMu);
    zoeDetectorResetLocked();
  }
  const auto& probes = zoeReadProbes();
  for (std::size_t i = 0; i < probes.size(); ++i) {
    const TimePoint t = now();
    // The probe is armed before its frame goes out, so that even an immediate reply finds it
    // waiting.
    armRenaultZoeProbe(probes[i], t);
    const std::span<const uint8_t> bytes = zoeProbeRequestBytes(i);
    // Permission is asked for each probe, since it can be withdrawn during the loop. A refusal
    // becomes an error like a failed write: the probe is not recorded as sent, and the loop moves
    // on to the next.
    const Error err = brandReadersMayTransmit() ? connection->WriteFrame(kZoeProbeRequests[i].requestID(), bytes)
                                                : Error(brandReaderRefusalText());
    if (!err) recordRenaultZoeProbeTX(probes[i], bytes, t);
    std::this_thread::sleep_for(220ms);
  }
  // Gives late replies time to arrive: the last probe has 220 + 450 = 670 ms before the verdict is
  // read.
  std::this_thread::sleep_for(450ms);
  if (const auto [zoe, confirmed] = currentZoeDetection(); confirmed) {
    // A Nissan Leaf answers the Phase 1 probes too; only a Leaf gives its 96-cell group.
    if (zoe.Generation == multibrand::ZoePhase1 && nissanLeafAnswers(connection)) {
      return finishBrandAutoDetection(4, 0, kNissanFound);
    }
    // Reached by other generations at once, and by a phase 1 match only after the cell group query
    // has failed, which can take up to 3.2 s.
    return finishBrandAutoDetection(3, 0, "Wykryto: " + zoe.Platform + ". Uruchamianie profilu Renault…");
  }

  progress(68, BrandAutoText::Nissan);
  // Needed although the same query appears above: that one runs only after a confirmed phase 1
  // match, while this one serves cars that confirmed nothing.
  if (nissanLeafAnswers(connection)) return finishBrandAutoDetection(4, 0, kNissanFound);

  progress(86, BrandAutoText::Volkswagen);
  BrandReader& vw = volkswagenMEBReader();
  // Both identifiers are queried even when the first fails, so a silent car can cost 2.6 s here.
  // The make is accepted only if both answer, the first with some data and the second with at
  // least two bytes.
  auto [first, firstErr] = vw.query(connection, kVWFastDIDs[0], 1300ms);   // 0x028C
  auto [second, secondErr] = vw.query(connection, kVWFastDIDs[1], 1300ms);  // 0x1E3B
  if (!firstErr && !secondErr && !first.empty() && second.size() >= 2) {
    return finishBrandAutoDetection(5, 0, "Wykryto: Volkswagen ID / MEB. Uruchamianie profilu Volkswagen…");
  }
  finishDetectionWith(BrandAutoText::NotDetected);
}

void post(uint32_t message) {
  // Without a main window no message goes out, but the state written beforehand stays readable.
  // The message carries no data; the receiver has to take it from brandAutoDetection.
  if (const platform::Handle w = mainWindow.load()) (void)platform::windowSystem().postMessage(w, message, 0, 0);
}

}  // namespace

// An exception is turned into an ordinary result with brand -1, so a window waiting for
// resultReady still gets its answer.
void runBrandAutoDetection() {
  try {
    detect();
  } catch (...) {
    // A fault inside a stage ends the detection, never the program.
    finishDetectionWith(BrandAutoText::Interrupted);
  }
}

// The mutex is released before the message is posted, so a receiver that reacts at once does not
// have to wait for it.
void postBrandAutoProgress(int percent, const std::string& text) {
  {
    std::lock_guard lock(brandAutoDetection.mu);
    brandAutoDetection.progressPercent = percent;
    brandAutoDetection.progressText = text;
  }
  post(win::WM_APP_BRAND_PROGRESS);
}

// All fields change under one lock, so a reader holding it never sees resultReady with the brand
// or text of an earlier run. A failed run also sets 100 percent, because the number means finished
// and not found.
void finishBrandAutoDetection(int brand, int teslaProfile, const std::string& text) {
  {
    std::lock_guard lock(brandAutoDetection.mu);
    brandAutoDetection.resultBrand = brand;
    brandAutoDetection.resultTeslaProfile = teslaProfile;
    brandAutoDetection.progressPercent = 100;
    brandAutoDetection.progressText = text;
    brandAutoDetection.resultText = text;
    brandAutoDetection.resultReady = true;
  }
  post(win::WM_APP_BRAND_RESULT);
}

// Draws 28 cells and rounds down: 50 gives 14 full cells, 3 gives none, and 99 gives 27, so the
// bar is full only at 100. Values outside 0 to 100 are clamped first, which keeps both loops
// within the 28 cells.
std::string brandProgressBar(int percent) {
  percent = std::clamp(percent, 0, 100);
  const int full = percent * 28 / 100;
  std::string bar = "[";
  for (int i = 0; i < full; ++i) bar += "█";
  for (int i = full; i < 28; ++i) bar += "░";
  return bar + "]  " + std::to_string(percent) + "%";
}

// Rows follow the numeric order of BrandAutoText, and columns follow the slots of languageSlot:
// Polish, English, German, Russian, Czech. A new enumerator needs its row at the same position, or
// the texts after it shift to the wrong messages.
std::string brandAutoText(BrandAutoText which, int language) {
  static const char* const kTexts[][5] = {
      {"Sprawdzanie interfejsu…", "Checking interface…", "Schnittstelle wird geprüft…", "Проверка интерфейса…",
       "Kontrola rozhraní…"},
      {"Interfejs USB wykryty. Otwieranie J2534…", "USB interface detected. Opening J2534…",
       "USB-Schnittstelle erkannt. J2534 wird geöffnet…", "USB-интерфейс обнаружен. Открытие J2534…",
       "USB rozhraní rozpoznáno. Otevírání J2534…"},
      {"Wyszukiwanie: Tesla 3/Y / Legacy S/X…", "Searching: Tesla 3/Y / Legacy S/X…", "Suche: Tesla 3/Y / Legacy S/X…",
       "Поиск: Tesla 3/Y / Legacy S/X…", "Hledání: Tesla 3/Y / Legacy S/X…"},
      {"Wyszukiwanie: BMW i3…", "Searching: BMW i3…", "Suche: BMW i3…", "Поиск: BMW i3…", "Hledání: BMW i3…"},
      {"Wyszukiwanie: Renault Zoe…", "Searching: Renault Zoe…", "Suche: Renault Zoe…", "Поиск: Renault Zoe…",
       "Hledání: Renault Zoe…"},
      {"Wyszukiwanie: Nissan Leaf…", "Searching: Nissan Leaf…", "Suche: Nissan Leaf…", "Поиск: Nissan Leaf…",
       "Hledání: Nissan Leaf…"},
      {"Wyszukiwanie: Volkswagen ID / MEB…", "Searching: Volkswagen ID / MEB…", "Suche: Volkswagen ID / MEB…",
       "Поиск: Volkswagen ID / MEB…", "Hledání: Volkswagen ID / MEB…"},
      {"Nie wykryto interfejsu w porcie USB. Podłącz interfejs i uruchom wyszukiwanie ponownie.",
       "No interface was detected on USB. Connect the interface and run detection again.",
       "Keine Schnittstelle am USB erkannt. Schnittstelle anschließen und die Erkennung erneut starten.",
       "Интерфейс USB не обнаружен. Подключите интерфейс и запустите определение снова.",
       "Na USB nebylo rozpoznáno rozhraní. Připojte rozhraní a spusťte rozpoznání znovu."},
      {"Interfejs USB jest widoczny, ale program nie może otworzyć J2534. Zamknij inne programy diagnostyczne i "
       "spróbuj ponownie.",
       "The USB interface is visible, but J2534 cannot be opened. Close other diagnostic applications and try again.",
       "Die USB-Schnittstelle ist sichtbar, aber J2534 kann nicht geöffnet werden. Andere Diagnoseprogramme "
       "schließen und erneut versuchen.",
       "USB-интерфейс виден, но J2534 не удаётся открыть. Закройте другие диагностические программы и повторите "
       "попытку.",
       "USB rozhraní je viditelné, ale J2534 nelze otevřít. Zavřete ostatní diagnostické programy a zkuste to znovu."},
      {"Nie wykryto obsługiwanego pojazdu. Sprawdź zapłon/READY i połączenie OBD albo wybierz markę ręcznie.",
       "No supported vehicle was detected. Check ignition/READY and the OBD connection, or select the brand manually.",
       "Kein unterstütztes Fahrzeug erkannt. Zündung/READY und OBD-Verbindung prüfen oder die Marke manuell wählen.",
       "Поддерживаемый автомобиль не обнаружен. Проверьте зажигание/READY и OBD-подключение или выберите марку "
       "вручную.",
       "Nebylo rozpoznáno podporované vozidlo. Zkontrolujte zapalování/READY a OBD připojení nebo zvolte značku "
       "ručně."},
      {"Automatyczne wykrywanie zostało przerwane.", "Automatic detection was interrupted.",
       "Die automatische Erkennung wurde unterbrochen.", "Автоматическое определение было прервано.",
       "Automatické rozpoznání bylo přerušeno."},
  };
  return kTexts[static_cast<int>(which)][languageSlot(language)];
}

}  // namespace twk

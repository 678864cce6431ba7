/*
 * Takes a USB diagnostic interface to an open connection with its readers running, and takes it
 * down again. A connect run checks USB presence, lists the drivers into j2534Devices, prepares a
 * driver where that is allowed and needed, then tries the compatible entries until one opens. The
 * active connection is the shared record: while it is set, a new connect does nothing, and it is
 * cleared after the close. Screen changes go through the installed view. A removal from USB comes
 * in separately through applyUSBState, which also closes the connection.
 */
#include "vehicle/connection_flow.h"

#include <atomic>
#include <charconv>
#include <mutex>
#include <thread>

#include "services/language.h"
#include "services/status.h"
#include "common/sync.h"
#include "common/text.h"
#include "link/active_connection.h"
#include "link/connection_texts.h"
#include "link/decoded_values.h"
#include "link/driver_install.h"
#include "link/frames_mutex.h"
#include "link/j2534_connection.h"
#include "link/j2534_discovery.h"
#include "link/usb_monitor.h"
#include "platform/process.h"
#include "tesla/bms_request.h"
#include "tesla/platform_availability.h"
#include "tesla/tesla_state.h"
#include "vehicle/can_reader.h"
#include "vehicle/connection_readers.h"
#include "vehicle/connection_view.h"
#include "vehicle/frame_queue.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

std::mutex connectMu;                    // held by autoConnectFlow from start to end
std::atomic<int32_t> autoConnectBusy{0};  // 1 while a flow runs
// The last discovery, in the order of the device list; replaced as a whole.
std::atomic<std::shared_ptr<const std::vector<J2534Device>>> j2534Devices{
    std::make_shared<const std::vector<J2534Device>>()};

// A driver's Close that never returns must not hold the window for good.
constexpr auto kCloseWaitLimit = std::chrono::seconds(10);
// After a successful driver preparation the system needs a moment to register it.
constexpr auto kAfterDriverPreparation = std::chrono::seconds(2);

// Each call of the view, when one is installed.
template <class F>
void onView(F&& f) {
  // The pointer is read once, so the test and the call use the same view even if another thread
  // replaces it in between.
  if (ConnectionView* v = connectionView()) f(*v);
}

void setLamp(std::string_view colour, std::string_view text) {
  onView([&](ConnectionView& v) { v.setLamp(colour, text); });
}
void setStateText(std::string_view text) {
  onView([&](ConnectionView& v) { v.setStateText(text); });
}
void setDeviceEdit(std::string_view text) {
  onView([&](ConnectionView& v) { v.setDeviceEdit(text); });
}
// The connection texts of a state in the language in force: a language
// change chooses them again.
void showStateTexts(ConnectionState state, std::string_view description, StateTextsShown shown) {
  onView([&](ConnectionView& v) { v.showStateTexts(state, description, shown); });
}

// The preferred driver of the interface family the program knows best.
int preferredDeviceIndex(const std::vector<J2534Device>& devices) {
  for (std::size_t i = 0; i < devices.size(); ++i) {
    // The three fields are joined so that a match in one of them is enough, and lowered because
    // the search texts are in lower case.
    const std::string hay = toLowerAscii(devices[i].Name + " " + devices[i].Vendor + " " + devices[i].DLLPath);
    if (contains(hay, "mongoosepro jlr") || contains(hay, "monp1432") || contains(hay, "monp1464")) {
      return static_cast<int>(i);
    }
  }
  // An empty list also gives 0, which names no entry there; showDetected rules that case out
  // before it calls.
  return 0;
}

// The trimmed text must be a decimal number from end to end: "250000" gives 250000, while an empty
// text or a number above 4294967295 gives 500000.
uint32_t bitRateOf(std::string_view text) {
  uint32_t value = 0;
  const auto t = trimSpace(text);
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // from_chars is content with a leading number, so "250k" parses as 250; it is turned down only
  // because end stops before the k.
  if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return 500000;
  return value;
}

// Closes a connection on a task of its own and waits for it, the window
// thread serving its messages meanwhile.
Error closeWithoutBlocking(const std::shared_ptr<J2534Connection>& connection) {
  // Shared by the caller and the task: after a timeout the task may still be inside Close and
  // writes its result here later, so the record must outlive this call.
  struct Shared {
    std::atomic<bool> done{false};
    Error error;
  };
  auto shared = std::make_shared<Shared>();
  // The captured shared_ptr keeps the connection alive until Close returns, even when the caller
  // has given up and dropped the active connection.
  startTask([connection, shared] {
    shared->error = connection->Close();
    // Set after the error is written, so a caller that sees done as true also sees the finished
    // error.
    shared->done.store(true);
  });
  if (!platform::waitServingMessages([&] { return shared->done.load(); },
                                     std::chrono::duration_cast<std::chrono::milliseconds>(kCloseWaitLimit))) {
    // shared->error is left unread on this path, because the task may still be writing it.
    return Error("PassThruClose: sterownik nie odpowiada");
  }
  return shared->error;
}

void showDetected(const std::vector<J2534Device>& devices, const USBQueryResult& usb) {
  std::vector<std::string> entries;
  for (const J2534Device& d : devices) entries.push_back(d.Name + " | " + d.Arch + " | " + d.Source);
  const bool present = usb.present();
  // The entries keep the order of devices, so the index found there also fits the list shown;
  // without USB presence or drivers nothing is selected.
  const int selected = present && !devices.empty() ? preferredDeviceIndex(devices) : -1;
  onView([&](ConnectionView& v) { v.showDevices(entries, selected); });
  if (present) {
    // The button the texts name is the connection page's "autoConnect".
    setDeviceEdit(devices.empty() ? "Przygotowanie automatyczne po kliknięciu „Połącz automatycznie”"
                                  : "Wykryty automatycznie");
    setLamp("yellow", "Interfejs został wykryty w porcie USB. Kliknij „Połącz automatycznie”.");
    showStateTexts(ConnectionState::C, usb.description, StateTextsShown::StateText);
  } else {
    setDeviceEdit("Nie dotyczy — brak urządzenia USB");
    setLamp("red", "Nie wykryto interfejsu w porcie USB.");
    showStateTexts(ConnectionState::D, "", StateTextsShown::StateText);
  }
}

// A query that could not tell keeps what the monitor knew last.
USBQueryResult queryUSB() {
  USBQueryResult r = detectTargetUSB();
  // Only Unknown falls back on the monitor. A definite Absent is passed on even if the monitor
  // last saw the interface.
  if (r.outcome != USBQueryResult::Outcome::Unknown) return r;
  const auto [present, description] = lastUSBState();
  return {present ? USBQueryResult::Outcome::Present : USBQueryResult::Outcome::Absent, description};
}

}  // namespace

void detectDevices() {
  const USBQueryResult usb = queryUSB();
  auto [devices, err] = discoverJ2534Devices();
  (void)err;
  auto list = std::make_shared<const std::vector<J2534Device>>(std::move(devices));
  // Storing a new pointer leaves the earlier list intact for a connect loop that is still walking
  // it.
  j2534Devices.store(list);
  showDetected(*list, usb);
}

namespace {

// forceDriver prepares a driver even when some are registered, but counts only together with
// mayPrepareDriver. With both false and no driver registered, the run ends at the last yellow
// lamp.
void runConnectFlow(bool forceDriver, bool mayPrepareDriver) {
  int32_t idle = 0;
  // Test and set are one step, so of two simultaneous callers one goes on and the other returns
  // instead of queueing on connectMu.
  if (!autoConnectBusy.compare_exchange_strong(idle, 1)) return;
  {
    std::lock_guard lock(connectMu);
    // The steps sit in a lambda so that an early return leaves only the lambda and still reaches
    // the store that frees autoConnectBusy. A return from the function itself would shut out later
    // runs.
    [&] {
      if (loadActiveConnection()) return;
      if (!queryUSB().present()) {
        setLamp("red", "Interfejs nie jest podłączony do portu USB.");
        setStateText("INTERFEJS: NIEPOŁĄCZONY\r\nAUTO: NIEPOŁĄCZONE\r\n\r\nPodłącz interfejs do USB.");
        return;
      }
      setStatus("Automatyczne łączenie interfejsu JLR / J2534…");
      detectDevices();
      if (mayPrepareDriver && (forceDriver || j2534Devices.load()->empty())) {
        setLamp("yellow", "Interfejs jest w USB — trwa przygotowanie połączenia.");
        setStatus("Pobieranie i uruchamianie oficjalnego instalatora MongoosePro JLR…");
        if (Error err = installOfficialDriver()) {
          setLamp("yellow", "Interfejs jest w USB, ale przygotowanie połączenia nie powiodło się.");
          setStatus("Błąd instalacji sterownika: " + err.text());
          setStateText(
              "URZĄDZENIE USB: WYKRYTE\r\nPOŁĄCZENIE: NIEAKTYWNE\r\n\r\nNie udało się przygotować sterownika. Szczegóły "
              "są widoczne w pasku stanu.");
          return;
        }
        std::this_thread::sleep_for(kAfterDriverPreparation);
        // The list made before the preparation cannot hold the new driver, so discovery runs again
        // before the connect reads it.
        detectDevices();
      }
      if (!j2534Devices.load()->empty()) {
        connectSelectedDevice();
        return;
      }
      setLamp("yellow", "Interfejs jest w USB, ale program nie może jeszcze otworzyć połączenia.");
    }();
  }
  autoConnectBusy.store(0);
}

}  // namespace

void autoConnectFlow(bool forceDriver) { runConnectFlow(forceDriver, true); }

void connectRegisteredDevice() { runConnectFlow(false, false); }

void startAutoConnectFlow(bool forceDriver) {
  startTask([forceDriver] { autoConnectFlow(forceDriver); });
}

// Drivers are tried in list order and the first that opens is kept; the entry that showDetected
// selected plays no part here.
void connectSelectedDevice() {
  if (loadActiveConnection()) return;
  prepareVehicleRuntimeForConnection();
  // These values stand when no view is installed to ask.
  BusSelection bus{"500000", "Standard OBD 6/14"};
  onView([&](ConnectionView& v) { bus = v.busSelection(); });
  const uint32_t baud = bitRateOf(bus.bitRateText);

  std::vector<std::string> failures;
  // The local shared_ptr keeps this list alive for the loop even if a discovery replaces the
  // stored one meanwhile.
  const auto devices = j2534Devices.load();
  for (const J2534Device& device : *devices) {
    if (!device.Compatible) continue;
    setDeviceEdit("Wykryty automatycznie");
    setStatus("Łączenie interfejsu z Tarnwick Diagnostics…");
    auto [connection, err] = openJ2534Device(device, baud, bus.busProfile);
    if (err) {
      failures.push_back(device.Name + ": " + err.text());
      continue;
    }
    // The record must be in place before updateConnectionUI and the readers: the first derives the
    // state from it, and drainPendingFrames marks the car as active only while a connection is
    // recorded.
    storeActiveConnection(connection);
    // Back to 0 before the reader starts, so that the first received frame of this connection
    // raises it and shows the car as connected.
    canActive.store(0);
    storeConnectedAt(std::chrono::steady_clock::now());
    applyManualTeslaPlatform(currentVehicleProfileMode());
    setLamp("yellow", "Interfejs jest w USB i został otwarty przez program. Oczekiwanie na auto.");
    updateConnectionUI();
    startReader();
    startBrandReadersForConnection(connection);
    return;
  }
  setLamp("yellow", "Interfejs jest w USB, ale połączenie z programem i autem nie zostało nawiązane.");
  setStateText(
      "INTERFEJS USB: WYKRYTY\r\nPROGRAM: NIEPOŁĄCZONY\r\nAUTO: NIEPOŁĄCZONE\r\n\r\nSprawdź, czy JLR SDD i inne "
      "programy diagnostyczne są zamknięte.");
  // Incompatible drivers leave no entry in failures, so a list of only those gives the plain text.
  // Two failed drivers give "A: error | B: error".
  setStatus(failures.empty() ? std::string("Automatyczne połączenie nie powiodło się.")
                             : "Automatyczne połączenie nie powiodło się: " + joinTexts(failures, " | "));
}

// The users of the connection are stopped first, the brand readers, the BMS request and then the
// CAN reader, so that they are not working on it during the close. The clearing further down also
// runs when no connection was open.
void disconnectDevice() {
  stopBrandReadersForDisconnect();
  stopBMSLoggingRequest("");
  stopReader();
  resetVehicleDecoder();

  if (auto connection = loadActiveConnection()) {
    const Error err = closeWithoutBlocking(connection);
    // Cleared even after a failed or timed-out close; otherwise the next connect would take the
    // old connection for an open one and return.
    storeActiveConnection(nullptr);
    setStatus(err ? "Rozłączono z błędem: " + err.text() : std::string("Rozłączono interfejs J2534."));
  }
  canActive.store(0);
  storeConnectedAt(std::nullopt);

  prepareVehicleRuntimeForConnection();
  resetTeslaBMSState();
  resetVehicleVitalsState();
  applyManualTeslaPlatform(currentVehicleProfileMode());
  {
    // enqueueFrame and the drain use the same lock. storedFrames is left alone, so the recorded
    // frames outlast a disconnect until clearFrames empties them.
    std::lock_guard lock(framesMu);
    decodedValues.clear();
    pendingFrames.clear();
  }
  platformUIKey.clear();
  // The drain shows a VIN only when it differs from the last one shown. Without this, the same
  // car's VIN would count as unchanged after the badge is emptied.
  forgetShownVIN();
  onView([](ConnectionView& v) {
    v.showVIN("");
    v.showDisconnectedVehicle();
  });

  // The monitor's last result: no query on the window thread.
  const auto [present, description] = lastUSBState();
  if (present) {
    setLamp("yellow", "Interfejs nadal znajduje się w porcie USB. Połączenie zostało rozłączone.");
    showStateTexts(ConnectionState::C, description, StateTextsShown::StateText);
    // The dashboard tells a disconnect from a connection never started, in its own words.
    onView([](ConnectionView& v) { v.showDashLine(disconnectedDashLine()); });
  } else {
    setLamp("red", "Nie wykryto interfejsu w porcie USB.");
    showStateTexts(ConnectionState::D, description, StateTextsShown::Both);
  }
}

void updateConnectionUI() {
  std::string vin;
  {
    // The VIN is copied and the lock released before the view is called: a view call from a task
    // can wait for the window thread, and that thread takes framesMu when it drains, so holding it
    // here could deadlock.
    std::lock_guard lock(framesMu);
    vin = vehicleVitals.vin;
  }
  onView([&](ConnectionView& v) { v.showVIN(vin); });
  const bool connected = loadActiveConnection() != nullptr;
  const auto [present, description] = lastUSBState();
  const ConnectionState state = connectionStateOf(connected, canActive.load() == 1, present);
  const std::string_view shownDescription = description;  // clang 14 captures no structured binding
  showStateTexts(state, shownDescription, StateTextsShown::Both);
  onView([](ConnectionView& v) { v.showProcedureAvailability(); });
}

void applyUSBState() {
  const auto [present, description] = lastUSBState();
  if (present) {
    // An open connection alone is not enough for green; canActive turns 1 only once a received
    // frame has been drained.
    if (loadActiveConnection() && canActive.load() == 1) {
      setLamp("green", "Program jest połączony z interfejsem i odbiera ramki CAN z auta.");
      updateConnectionUI();
      return;
    }
    setLamp("yellow", "Interfejs został wykryty w porcie USB.");
    if (loadActiveConnection()) {
      setStateText(
          "URZĄDZENIE USB: WYKRYTE\r\nINTERFEJS OTWARTY PRZEZ PROGRAM: TAK\r\nPOŁĄCZENIE Z AUTEM: OCZEKIWANIE NA RAMKI "
          "CAN\r\n\r\nJeżeli auto jest wybudzone, sprawdź zasilanie oraz CAN H / CAN L.");
      // Only the dashboard line is taken from the texts of state B, so the longer state text set
      // just before stays.
      showStateTexts(ConnectionState::B, "", StateTextsShown::DashLine);
    } else {
      showStateTexts(ConnectionState::C, description, StateTextsShown::Both);
    }
    return;
  }
  stopBMSLoggingRequest("");
  if (auto connection = loadActiveConnection()) {
    // The reader is stopped before the close, as in disconnectDevice, so that it is not reading a
    // connection that is going away.
    stopReader();
    (void)closeWithoutBlocking(connection);
    storeActiveConnection(nullptr);
  }
  canActive.store(0);
  storeConnectedAt(std::nullopt);
  resetTeslaBMSState();
  setLamp("red", "Nie wykryto interfejsu w porcie USB.");
  showStateTexts(ConnectionState::D, "", StateTextsShown::Both);
}

}  // namespace twk

/*
 * Carries the connection flow's view calls to the window thread, where they change the controls or
 * go on to the page functions. Each method wraps its work in runOnWindowThread and returns once it
 * is done. The lambdas capture arguments and results by reference, so they depend on that wait.
 */
#include "link/view/desktop_connection_view.h"

#include "app/controls.h"
#include "services/shell_window.h"
#include "app/ui_ops.h"
#include "link/view/connection_page.h"
#include "link/view/decoded_lists.h"
#include "link/view/procedure_page.h"
#include "platform/win_messages.h"
#include "tesla/view/platform_controls.h"

namespace twk {
namespace {

const std::vector<std::string> kBitRates = {"125000", "250000", "500000", "1000000"};
const std::vector<std::string> kBusProfiles = {"Standard OBD 6/14", "Alternatywny OBD 3/11"};

class DesktopConnectionView final : public ConnectionView {
 public:
  void setLamp(std::string_view colour, std::string_view text) override {
    // The twk:: is needed: inside the class the plain name would find this member and call it
    // again.
    runOnWindowThread([&] { twk::setLamp(colour, text); });
  }
  void setStateText(std::string_view text) override {
    // Only the control is written; connection_page.cpp is not told, so at a language change it
    // judges this text by its wording alone.
    runOnWindowThread([&] { setText(connectionStateText, text); });
  }
  void setDashLine(std::string_view text) override {
    runOnWindowThread([&] { setText(dashStatusLine, text); });
  }
  void showDashLine(const LocalizedText& line) override {
    runOnWindowThread([&] { twk::showDashLine(line); });
  }
  void showStateTexts(ConnectionState state, std::string_view description, StateTextsShown shown) override {
    runOnWindowThread([&] { showConnectionTableTexts(state, description, shown); });
  }
  void setDeviceEdit(std::string_view text) override {
    runOnWindowThread([&] { setText(deviceEdit, text); });
  }
  void showDevices(const std::vector<std::string>& entries, int selected) override {
    runOnWindowThread([&] {
      if (!deviceCombo) return;
      // The old entries go first, as comboAdd would otherwise add to them. After the reset nothing
      // is selected, and a negative index leaves it so.
      sendMessage(deviceCombo, win::CB_RESETCONTENT, 0, 0);
      for (const std::string& e : entries) comboAdd(deviceCombo, e);
      if (selected >= 0) sendMessage(deviceCombo, win::CB_SETCURSEL, static_cast<platform::WParam>(selected), 0);
    });
  }
  BusSelection busSelection() override {
    BusSelection s;
    // The window thread fills s, which is complete when the call returns.
    runOnWindowThread([&] {
      s.bitRateText = comboSelectedText(canSpeedCombo, kBitRates);
      s.busProfile = comboSelectedText(busProfileCombo, kBusProfiles);
    });
    return s;
  }
  void showVIN(std::string_view vin) override {
    runOnWindowThread([&] {
      // An empty VIN blanks the badge instead of leaving a bare prefix.
      setText(vinBadge, vin.empty() ? std::string() : "VIN: " + std::string(vin));
      invalidateControl(vinBadge);
    });
  }
  void showDisconnectedVehicle() override {
    runOnWindowThread([] {
      // No values empties the decoded list of the page shown; on other pages this call returns at
      // once.
      refreshDecodedLists({});
      updatePlatformAvailabilityUI();
    });
  }
  void showProcedureAvailability() override {
    runOnWindowThread([] { updateProcedureAvailabilityUI(); });
  }
};

}  // namespace

ConnectionView& desktopConnectionView() {
  // Built on the first call and kept until the program ends, so the reference may be held.
  static DesktopConnectionView view;
  return view;
}

}  // namespace twk

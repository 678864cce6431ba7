#pragma once
// What the connection flow shows on the screen. The desktop program installs
// a view at start that carries each call out on the window thread (a call
// from a task waits until it has been done there, so the calls take effect
// in order); the online roles install none, and the flow then only changes
// the records.
#include <string>
#include <string_view>
#include <vector>

#include "common/decoded_value.h"
#include "link/connection_texts.h"
#include "services/language.h"
#include "services/localized_text.h"

namespace twk {

// The bus the user chose on the connection page.
struct BusSelection {
  std::string bitRateText;  // the selected entry of the bit-rate combo
  std::string busProfile;   // "Standard OBD 6/14" or "Alternatywny OBD 3/11"
};

class ConnectionView {
 public:
  virtual ~ConnectionView() = default;
  // The lamp ("red", "yellow", "green") and its text.
  virtual void setLamp(std::string_view colour, std::string_view text) = 0;
  // The large state text of the connection page.
  virtual void setStateText(std::string_view text) = 0;
  // The dashboard state line.
  virtual void setDashLine(std::string_view text) = 0;
  // The dashboard line in five languages of its own, in the language in force
  // (a language change shows it again in the new one).
  virtual void showDashLine(const LocalizedText& line) { setDashLine(line.shown()); }
  // Both (or the one named), as the connection texts give them for the state
  // and the language in force (the USB description goes into state C).
  virtual void showStateTexts(ConnectionState state, std::string_view description, StateTextsShown shown) {
    const ConnectionTexts t = connectionStateTexts(state, languageIndex(), description);
    if (shown != StateTextsShown::DashLine) setStateText(t.stateText);
    if (shown != StateTextsShown::StateText) setDashLine(t.dashLine);
  }
  // The hidden device field.
  virtual void setDeviceEdit(std::string_view text) = 0;
  // The hidden list of the drivers found, with one entry selected (-1 none).
  virtual void showDevices(const std::vector<std::string>& entries, int selected) = 0;
  virtual BusSelection busSelection() = 0;
  // The VIN badge: "VIN: " and the VIN, or nothing for an empty VIN.
  virtual void showVIN(std::string_view vin) = 0;
  // After a disconnect: the live lists redrawn empty and the platform's
  // controls applied afresh.
  virtual void showDisconnectedVehicle() = 0;
  // The procedure buttons, after the connection state changed.
  virtual void showProcedureAvailability() = 0;
};

// Installed before any task starts; nullptr removes it.
void setConnectionView(ConnectionView* view);
ConnectionView* connectionView();

}  // namespace twk

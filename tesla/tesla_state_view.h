#pragma once
// What the Tesla state reset shows on the screen. The desktop program
// installs a view at start; the online roles install none, and then a reset
// only changes the records.
#include <string_view>

namespace twk {

class TeslaStateView {
 public:
  virtual ~TeslaStateView() = default;
  // The platform badge shows label, then the window is laid out afresh.
  virtual void showPlatformLabel(std::string_view label) = 0;
  // The whole battery page is drawn afresh.
  virtual void redrawBatteryPage() = 0;
  // The battery page's layout: 0 Model 3/Y, 1 legacy S/X.
  virtual int batteryView() const { return 0; }
  // Window thread: the BMS start button takes its caption again (a request
  // started or stopped).
  virtual void refreshBMSButtonCaption() {}
};

// Installed before any task starts; nullptr removes it.
void setTeslaStateView(TeslaStateView* view);
// The installed view, nullptr when none.
TeslaStateView* teslaStateView();

}  // namespace twk

#pragma once
// What the frame road shows on the screen. The desktop program installs a
// view at start; the online roles install none, and then draining and
// clearing only change the records. Every call comes on the window thread.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/can_frame.h"

namespace twk {

class FrameRoadView {
 public:
  virtual ~FrameRoadView() = default;
  // The VIN badge shows "VIN: " and the VIN, or nothing for an empty VIN.
  virtual void showVIN(std::string_view vin) = 0;
  // The first batch since a connect: the lamp and the connection texts say
  // that the car is connected.
  virtual void showCarConnected() = 0;
  // A drained batch: the page shown takes the new frames or the fresh values.
  virtual void showDrainedFrames(const std::vector<CANFrame>& batch, std::size_t stored, std::size_t values) = 0;
  // The count of frames the full pending queue dropped in this session
  // changed (0 after a clearing).
  virtual void showFramesLost(uint64_t lost) = 0;
  // A cleared session: the CAN frame list empties.
  virtual void clearFrameList() = 0;
  // A cleared session, after the Tesla reset: the cell tiles, the battery
  // page, the alerts and live lists and the frame counter start empty.
  virtual void showEmptySession() = 0;
  // A session file was written: the sessions list is read again.
  virtual void refreshSessionList() = 0;
};

// Installed before any task starts; nullptr removes it.
void setFrameRoadView(FrameRoadView* view);
// The installed view, nullptr when none.
FrameRoadView* frameRoadView();

}  // namespace twk

/*
 * Reloads the decoder first, as that is the step whose error is returned; frames, battery view and
 * controls follow only on success.
 */
#include "vehicle/view/renault_profile_reload.h"

#include "tesla/view/platform_controls.h"
#include "vehicle/frame_queue.h"
#include "vehicle/renault_steps.h"
#include "vehicle/view/battery_view_choice.h"

namespace twk {

Error reloadRenaultZoeProfile() {
  if (Error err = reloadRenaultZoeDecoder()) return err;
  clearFrames();
  setBatteryViewForCurrentVehicle();
  updatePlatformAvailabilityUI();
  return {};
}

}  // namespace twk

#pragma once
// Which battery page the effective profile shows (window thread).

namespace twk {

// Tesla profiles: the legacy S/X view for profile 2 or an "SX" platform, else
// Model 3/Y; non-Tesla profiles: the brand page, without the pack picture.
void setBatteryViewForCurrentVehicle();
// 0 Model 3/Y, 1 legacy S/X, for an effective profile and Tesla platform.
int teslaBatteryViewFor(int profile, const char* platform);

// Hides the pack picture and forgets its size, so that the next Tesla view loads it again.
void hideBatteryPackPicture();

}  // namespace twk

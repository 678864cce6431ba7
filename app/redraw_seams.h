#pragma once
// What the language switch asks of other parts of the program so that a new
// language shows everywhere without losing live state.
#include <string>

#include "link/view/connection_page.h"
#include "link/view/frame_list.h"
#include "link/view/procedure_page.h"
#include "tesla/view/vitals_page.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/connection_flow.h"
#include "vehicle/frame_queue.h"
#include "vehicle/view/vehicle_profile_view.h"


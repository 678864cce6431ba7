#pragma once
// Controls of the window that the language, theme and picture code reads;
// the control tree declares and creates them.
#include "app/battery_controls.h"
#include "app/controls.h"
#include "app/navigation.h"

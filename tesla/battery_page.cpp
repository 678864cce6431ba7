#include "tesla/battery_page.h"

namespace twk {

int batteryCellCount = 96;

}  // namespace twk

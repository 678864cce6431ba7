#include "tesla/platform_availability.h"

namespace twk {

std::string platformUIKey;

}  // namespace twk

#include "app/navigation.h"

namespace twk {

int currentPage = -1;

}  // namespace twk

#include "vehicle/brand_detection.h"

namespace twk {

BMWi3Detection bmwI3Detection;

}  // namespace twk

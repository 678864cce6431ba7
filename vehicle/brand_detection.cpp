#include "vehicle/brand_detection.h"

namespace twk {

BrandAutoDetection brandAutoDetection;
BMWi3Detection bmwI3Detection;

}  // namespace twk

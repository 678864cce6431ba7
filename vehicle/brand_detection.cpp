#include "vehicle/brand_detection.h"

namespace twk {

BrandAutoDetection brandAutoDetection;

}  // namespace twk

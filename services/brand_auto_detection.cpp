/*
 * Defines the one detection record that the whole program shares.
 */
#include "services/brand_auto_detection.h"

namespace twk {

BrandAutoDetection brandAutoDetection;

}  // namespace twk

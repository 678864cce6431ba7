#include "link/no_frame.h"

namespace twk {

const Error errNoFrame("no frame");

}  // namespace twk

#include "link/frames_mutex.h"

namespace twk {

std::mutex framesMu;

}  // namespace twk

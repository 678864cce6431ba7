#pragma once
// Which names of a downloaded archive may become files under the unpacking
// folder: only plain relative names that stay inside it on every system.
#include <string_view>

namespace twk {

// False for an empty name, one holding ':' (drive letters, alternate
// streams), a control character or one of <>"|?*, one starting with a
// separator, and one with a ".." step (or a step of dots and blanks only, or
// a device name such as "NUL") once '\' and '/' are read alike.
bool zipEntryNameIsSafe(std::string_view name);

}  // namespace twk

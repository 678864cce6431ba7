#pragma once
// The live data and alerts lists.
#include <vector>

#include "common/decoded_value.h"

namespace twk {

// Window thread: redraws the list of the page shown from the values.
void refreshDecodedLists(const std::vector<DecodedValue>& values);
// Forgets what the live data list shows, so that it is rebuilt.
void clearLiveListCache();

}  // namespace twk

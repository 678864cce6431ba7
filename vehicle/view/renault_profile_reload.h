#pragma once
// The Renault Zoe profile, read again from its file (window thread).
#include "common/error.h"

namespace twk {

// On success the new decoder is in use, a new empty session has started and
// the battery page and the controls follow; on an error nothing changed.
Error reloadRenaultZoeProfile();

}  // namespace twk

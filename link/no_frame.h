#pragma once
#include "common/error.h"

namespace twk {

// What every frame read returns when no frame came within its timeout;
// callers compare with it by identity (err.is(errNoFrame)).
extern const Error errNoFrame;

}  // namespace twk

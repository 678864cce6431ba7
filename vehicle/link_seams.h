#pragma once
// Services of the vehicle link that this folder uses and whose real versions
// are not part of the tree yet (do-nothing versions in placeholders.cpp).

namespace twk {

// True while a native service procedure runs (its session's active flag).
bool serviceProcedureActive();

}  // namespace twk

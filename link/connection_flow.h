#pragma once
// The connection flow: the open connection's life.

namespace twk {

// Closes the open connection, when there is one, and forgets it (shutdown).
void closeActiveConnection();

}  // namespace twk

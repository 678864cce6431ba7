#pragma once
// The connection flow: the open connection and the connection lamp.

namespace twk {

// Window thread, every tick: works out the lamp colour from the USB and connection state.
void evaluateConnectionLamp();

// Closes the open connection, when there is one, and forgets it (shutdown).
void closeActiveConnection();

}  // namespace twk

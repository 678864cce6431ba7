#pragma once
// The battery page's BMS button (command 1702).

namespace twk {

// Window thread: starts or stops the 0x333 BMS request, or says why it may not run.
void toggleBMSLoggingRequest();

}  // namespace twk

#pragma once
// The connection flow: from the interface on USB to an open connection with
// its reader and the brand reader of the profile, and back.
#include <memory>

namespace twk {

class J2534Connection;

// Queries the USB presence, lists the drivers and shows what was found.
void detectDevices();

// The whole connection flow, single-flight: a call while another runs
// returns at once. It blocks (USB query, opening): run it on a task.
void autoConnectFlow(bool forceDriver);
// The same flow without preparing a driver: it connects with what is
// registered or not at all (automatic brand detection).
void connectRegisteredDevice();
// Starts autoConnectFlow on a task of its own (the connect buttons).
void startAutoConnectFlow(bool forceDriver);

// Opens the first compatible driver that works and starts what runs on it.
void connectSelectedDevice();

// Window thread: stops everything that runs on the connection, closes it and
// clears the live vehicle state; the window keeps serving messages meanwhile.
void disconnectDevice();

// The VIN badge and the two state texts for the current state and language.
void updateConnectionUI();

// Window thread, on WM_APP+2: shows the USB state the monitor found; a
// removal closes the connection.
void applyUSBState();

}  // namespace twk

#pragma once
// The brand readers as the connection flow starts and stops them.
#include <memory>

namespace twk {

class J2534Connection;

// Before a disconnect closes the connection: the Renault Zoe identification
// and battery-controller reader, then the Nissan Leaf, Volkswagen MEB, BMW i3, Kia EV6 and Porsche Taycan
// readers, each waited for.
void stopBrandReadersForDisconnect();

// After a connect: the Renault Zoe identification in the Renault workspace,
// and the reader of the workspace or profile (4 to 8), given the connection.
void startBrandReadersForConnection(const std::shared_ptr<J2534Connection>& connection);

// Stops the brand readers, puts the effective profile back to the selected
// one and resets the runtime; before a connect and after a disconnect.
void prepareVehicleRuntimeForConnection();

}  // namespace twk

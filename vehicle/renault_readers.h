#pragma once
// The Renault Zoe identification and battery-controller reader, stopped and
// started by the profile operations (do-nothing versions in placeholders.cpp
// until they are built).
#include <memory>

namespace twk {

class J2534Connection;

void startRenaultZoeIdentification(std::shared_ptr<J2534Connection> connection);
void stopRenaultZoeIdentification();
void stopRenaultZoeLBC();

}  // namespace twk

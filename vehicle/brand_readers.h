#pragma once
// The read-only request tasks of the brands. Each stop closes its task's stop
// signal and waits until it has ended; stopping what does not run is harmless.

namespace twk {

void stopRenaultZoeIdentification();
void stopRenaultZoeLBC();
void stopNissanLeafLBC();
void stopVolkswagenMEB();
void stopBMWi3();
void stopKiaEV6();
void stopPorscheTaycan();

}  // namespace twk

#pragma once
// The read-only battery readers of the non-Tesla makes: start (on an open
// connection), stop (waited for) and the full read that walks every list of a
// make once. Starting stops a running task first; stopping returns within
// 100 ms. Stop must not be called from the reader's own task.
#include <memory>
#include <optional>

#include "common/error.h"
#include "vehicle/brand_reader.h"
#include "vehicle/renault_readers.h"

namespace twk {

class J2534Connection;

void startNissanLeafLBC(std::shared_ptr<J2534Connection> connection);
void stopNissanLeafLBC();
void startKiaEV6(std::shared_ptr<J2534Connection> connection);
void stopKiaEV6();
void startPorscheTaycan(std::shared_ptr<J2534Connection> connection);
void stopPorscheTaycan();
void startVolkswagenMEB(std::shared_ptr<J2534Connection> connection);
void stopVolkswagenMEB();
void startBMWi3(std::shared_ptr<J2534Connection> connection);
void stopBMWi3();

// Each make's reader record (for its matcher and for tests).
BrandReader& nissanLeafReader();
BrandReader& kiaEV6Reader();
BrandReader& porscheTaycanReader();
BrandReader& volkswagenMEBReader();
BrandReader& bmwI3Reader();

// Every item of every list of the make read once, on the calling task, into
// its decoder; how many replies were applied.
int fullReadNissanLeaf(const std::shared_ptr<J2534Connection>& connection);
int fullReadKiaEV6(const std::shared_ptr<J2534Connection>& connection);
int fullReadPorscheTaycan(const std::shared_ptr<J2534Connection>& connection);
int fullReadVolkswagenMEB(const std::shared_ptr<J2534Connection>& connection);
// BMW: waits for the passive signature and a plausible pack voltage first (at most 5 s).
int fullReadBMWi3(const std::shared_ptr<J2534Connection>& connection);

// The Renault Zoe readers and the Tesla request are others' to stop; this
// stops the five readers of this file, in the fixed order.
void stopAllBrandReaders();
// Starts the reader of a non-Tesla profile 4..8 (nothing for the others).
void startBrandReaderForProfile(int profile, std::shared_ptr<J2534Connection> connection);

// The traffic of the reader of profile 4 to 8 (replies taken, requests
// written); none for the others.
std::optional<BrandReader::Traffic> brandReaderTraffic(int profile);
// The five readers' counts back to 0 (with their decoders' reset).
void resetBrandReaderTraffic();

// BMW i3 passive detection while automatic brand detection runs.
void resetBMWi3Detection();
bool bmwI3DetectionConfirmed();
// The BMW reader's own count of the signature, since its start.
bool bmwI3SignatureSeen();
// A new connection is a new car: the signature seen so far no longer counts.
void forgetBMWi3Signature();
bool isBMWi3SignatureID(uint32_t id);

}  // namespace twk

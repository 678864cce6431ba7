#pragma once
// Battery summaries of a Tesla out of the Wi-Fi OBD device's stored frames: a
// Model 3/Y and a legacy Model S/X decoder per bus, and the best of them. Pure
// functions of their arguments.
#include <string>
#include <string_view>
#include <vector>

#include "commanderdecoder/frame.h"

namespace twk::commanderdecoder {

// The best result over buses 0 to 3; the empty result with Bus -1 when none has frames.
DecodeResult DecodeBest(const std::vector<Frame>& frames);

// The frames of one bus; the result has Bus -1 and Frames the number given.
DecodeResult decode3YFrames(const std::vector<Frame>& frames);
DecodeResult decodeSXFrames(const std::vector<Frame>& frames);

// "S", "X", "3", "Y" or empty, by the VIN's first four characters.
std::string teslaCarTypeFromVIN(std::string_view vin);

int decoderScore(const DecodeResult& r);

}  // namespace twk::commanderdecoder

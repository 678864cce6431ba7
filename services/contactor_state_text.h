#pragma once
#include <string>

namespace twk {

// The name of a Tesla pack contactor state code in the interface language.
std::string teslaBMSContactorStateText(int state);

}  // namespace twk

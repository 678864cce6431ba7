#pragma once
#include <string>

namespace twk {

// The name of a Tesla pack contactor state code in the interface language.
std::string teslaBMSContactorStateText(int state);
// The same in a given language (0 Polish, 1 English, 2 German, 3 Russian, 4
// Czech, any other Polish), for a text that must not follow a later change.
std::string teslaBMSContactorStateText(int state, int language);

}  // namespace twk

#pragma once
// The captions of the battery grid in the interface language.
#include <string>

namespace twk {

// "24 groups" and the like, with the plural form the number needs.
std::string localizedGroupsCount(int count);
// "Section n" with the section flag set, else "Module n".
std::string localizedModuleName(int number, bool section);

}  // namespace twk

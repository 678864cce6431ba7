#pragma once
// The texts of the information page's About and licence boxes. Portable.
#include <string>

namespace twk {

// The About box's text for a workspace (2 Tesla, anything else multi-brand)
// and a language (0 Polish .. 4 Czech, other values Polish); lines joined by
// CR LF, the second line empty.
std::string localizedInfoBody(int workspace, int language);

// The owner's notice on the rights of use, in the language given.
std::string licenceNoticeText(int language);

}  // namespace twk

#pragma once
// Which vehicle link a listener reads: the port the page called decides it
// alone, whatever link the request names.
#include <string>
#include <string_view>

namespace twk::routepolicy {

inline constexpr std::string_view kCommanderPort = "17632";

// "commander" for the bridge port "17632" (blanks around it allowed), "j2534" for any other.
std::string TransportForPort(std::string_view port);

// The link of the port; the requested link is only logged by the caller, never obeyed.
std::string Force(std::string_view port, std::string_view requested);

}  // namespace twk::routepolicy

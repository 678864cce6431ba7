#pragma once
// The request header lines that both HTTP clients write. A header's name or
// value is written into the request as it is: a CR or LF in it would end the
// line and begin a header of the caller's text, so such a request is refused
// before anything is sent, whoever built it.
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"

namespace twk::platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Nothing, or the error for the first header whose name is not an HTTP token
// (letters, digits and !#$%&'*+-.^_`|~) or whose value holds CR, LF or NUL.
Error checkHttpHeaders(const HttpHeaders& headers);

}  // namespace twk::platform

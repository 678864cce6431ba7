#include "platform/http_headers.h"

#include <string_view>

#include "common/errorf.h"

namespace twk::platform {
namespace {

bool tokenCharacter(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

Error checkHttpHeaders(const HttpHeaders& headers) {
  for (const auto& [name, value] : headers) {
    bool token = !name.empty();
    for (char c : name) token = token && tokenCharacter(c);
    // The name is the program's own; the value may carry a caller's text and is not shown.
    if (!token) return errorf("the request header name {:?} is not an HTTP token", name);
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      return errorf("the value of the request header {} holds a line break or NUL", name);
  }
  return {};
}

}  // namespace twk::platform

#pragma once
// Text placed into a generated HTML page: escaped, and made valid UTF-8 first
// (vehicle, file and user texts may hold anything).
#include <string>
#include <string_view>

namespace twk {

// Invalid UTF-8 and control characters become U+FFFD; then "&", "<", ">", the
// double and the single quote become "&amp;", "&lt;", "&gt;", "&#34;", "&#39;".
std::string htmlEscape(std::string_view text);
// Appends htmlEscape(text) to out.
void appendHtmlEscaped(std::string& out, std::string_view text);

}  // namespace twk

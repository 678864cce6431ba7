#pragma once
// CSV fields as the program writes them: comma-separated, a field quoted
// only when it holds a comma, a double quote or a line break or begins with
// a white-space character (a blank, a tab, a no-break space, ...).
#include <string>
#include <string_view>

namespace twk {

std::string csvField(std::string_view text);

// A field whose text came from outside (a decoded text of the bus, a name
// the car sent): one beginning with =, +, - or @ is written with a leading
// apostrophe, so that a spreadsheet shows it as text instead of running it
// as a formula.
std::string csvTextField(std::string_view text);

}  // namespace twk

#pragma once
// The report recipient that the administrator may set, and the per-user
// configuration folder that holds it and the mailbox password override.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/error.h"

namespace twk {

// "<roaming application data>/Tarnwick Diagnostics", created (0700) on each call, errors ignored.
std::filesystem::path mailConfigFolder();
std::filesystem::path smtpRecipientPath();

// Exactly one mailbox after trimming: ASCII without blanks or controls, at
// most 254 characters, a dot-atom local part, one at sign, and a domain of
// letter-digit-hyphen labels holding at least one dot.
bool validReportRecipient(std::string_view text);
// Writes the trimmed address (0600); an invalid one is refused and the file left as it was.
Error saveReportRecipient(std::string_view text);

}  // namespace twk

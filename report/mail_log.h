#pragma once
// "email_delivery.log" in the Battery Reports folder: one whole line per
// report mail attempt, appended.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/clock.h"

namespace twk {

std::filesystem::path smtpLogPath();

// "2026-08-12 14:30:05 | SENT-587-STARTTLS | a.pdf | x@y.pl" and, for a
// failure, " | " and the error on one line; CR LF ends it.
std::string smtpLogLine(TimePoint when, std::string_view status, const std::filesystem::path& pdf,
                        std::string_view recipient, std::string_view error);

// Appends the line in one write; a file that cannot be opened or written is let be.
void appendSMTPLog(std::string_view status, const std::filesystem::path& pdf, std::string_view recipient,
                   std::string_view error = {});

}  // namespace twk

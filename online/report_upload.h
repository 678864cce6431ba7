#pragma once
// The upload of a finished report: one multipart POST with the bearer token
// to the run request's address.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "online/bearer_token.h"
#include "online/online_report_run.h"
#include "report/report_snapshot.h"

namespace twk {

inline constexpr std::size_t kRefusalReplyBytes = 512;
// The whole upload exchange, reply body included.
inline constexpr std::chrono::milliseconds kUploadLimit{45000};

// kUploadLimit; the x86_64 test build also reads TWK_TEST_UPLOAD_LIMIT_MS.
std::chrono::milliseconds onlineUploadLimit();
// Tests: another limit for every later upload; nothing goes back to the usual one.
void setOnlineUploadLimitForTests(std::optional<std::chrono::milliseconds> limit);

// The "summary" part: keys in alphabetical order.
std::string onlineUploadSummaryJSON(const BatteryReportSnapshot& s);

struct MultipartBody {
  std::string contentType;  // "multipart/form-data; boundary=..."
  std::string body;
};
MultipartBody onlineUploadBody(std::string_view sessionID, std::string_view summary, std::string_view pdfName,
                               std::string_view pdf, std::string_view boundary);

// A text of a refused upload's reply (its reason phrase or its body) for the
// log: trimmed, the token in any form a service may echo it in and any bearer
// value replaced by "[redacted]", at most kRefusalReplyBytes (whole characters).
std::string refusalReplyText(std::string_view reply, const BearerToken& token);

// The same, not cut: what the log gets, as a whole value, for the agent to
// scrub of every token it knows before the text is cut to its logged length.
std::string refusalTextWhole(std::string_view reply, const BearerToken& token);

// The report id and address, or the detailed (log-only) failure, with the
// service's own texts beside it when it refused (OnlineUploadRefusal). Only https,
// or http to a literal loopback host; a 3xx is a refusal like any non-2xx; an
// exchange not over within onlineUploadLimit is cut off and fails.
Result<OnlineUploadReply> uploadOnlineReport(const std::string& sessionID, const std::string& uploadURL,
                                             const BearerToken& token, const std::filesystem::path& pdf,
                                             const BatteryReportSnapshot& s);

}  // namespace twk

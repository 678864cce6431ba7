/*
 * Sends a finished report PDF with a short JSON summary to the upload address as one multipart
 * POST, and reads the report's id and URL from the answer. The address is checked before the file
 * is read, and the body is built before the token's header is asked for. A refusal takes two ways
 * out: its texts whole for the log, and a short form in the error. Both have the run's token and
 * any bearer value taken out first.
 */
#include "online/report_upload.h"

#include <nlohmann/json.hpp>

#include <mutex>

#include "common/errorf.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "common/secret_redaction.h"
#include "common/text.h"
#include "common/time_format.h"
#include "multibrand/json_form.h"
#include "online/web_address.h"
#include "platform/http_post.h"
#include "platform/process.h"
#include "platform/secure_random.h"

namespace twk {
namespace {

using multibrand::OrderedJSON;

// The length of a prefix of at most limit bytes that ends on a character boundary.
std::size_t wholeCharacters(std::string_view s, std::size_t limit) {
  if (s.size() <= limit) return s.size();
  // s[n] is the first byte left out. While it is a UTF-8 continuation byte the cut would split a
  // character, so it moves back: "abcé" is 5 bytes, and a limit of 4 gives 3.
  std::size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

// "Bearer <anything up to a blank, quote or line end>" loses its value.
bool bearerAt(std::string_view s, std::size_t i) {
  constexpr std::string_view kBearer = "bearer ";
  // Needs i <= s.size(), or the unsigned difference wraps round. The check also keeps s[i + k]
  // below within the text.
  if (s.size() - i < kBearer.size()) return false;
  for (std::size_t k = 0; k < kBearer.size(); ++k) {
    const char c = s[i + k];
    // Only ASCII letters are lowered, so "BEARER " and "Bearer " match whatever the locale.
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kBearer[k]) return false;
  }
  return true;
}

bool endsBearerValue(char c) {
  return c == ' ' || c == '"' || c == '\'' || c == '\r' || c == '\n' || c == ',' || c == '}';
}

// Every bearer value in the text, whoever's, replaced by "[redacted]"; in one pass.
std::string withoutBearerValues(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (!bearerAt(s, i)) {
      out += s[i++];
      continue;
    }
    // 7 is the length of "bearer "; further blanks are skipped, or the first of them would end the
    // value at once.
    std::size_t start = i + 7;
    while (start < s.size() && s[start] == ' ') ++start;
    std::size_t end = start;
    while (end < s.size() && !endsBearerValue(s[end])) ++end;
    out.append(s.substr(i, start - i));
    // The word keeps its own spelling and the ending character is copied by the next rounds:
    // "Bearer abc, x" becomes "Bearer [redacted], x". An empty value gets no mark.
    if (end > start) out += kRedactedMark;
    i = end;
  }
  return out;
}

// "twk" and 32 hex digits, 35 characters in all, within the 70 that multipart allows. Being
// random, it is not expected to occur inside the PDF, which would end that part early. A failed
// random source fails the upload.
Result<std::string> randomBoundary() {
  std::array<uint8_t, 16> bytes{};
  if (Error err = platform::secureRandom(bytes)) return {{}, err};
  std::string text = "twk";
  for (uint8_t b : bytes) text += fmt::format("{:02x}", b);
  return {text, {}};
}

bool isLoopbackLiteral(std::string_view host) { return host == "127.0.0.1" || host == "localhost"; }

std::mutex limitMu;
std::optional<std::chrono::milliseconds> limitForTests;  // guarded by limitMu

}  // namespace

std::chrono::milliseconds onlineUploadLimit() {
  {
    // The lock covers only the test value and is released before the environment is read.
    std::lock_guard lock(limitMu);
    if (limitForTests) return *limitForTests;
  }
#ifdef TWK_TEST_HOOKS
  if (const auto v = platform::environmentVariable("TWK_TEST_UPLOAD_LIMIT_MS")) {
    try {
      // A text that is no number throws and falls through to the built-in limit.
      return std::chrono::milliseconds(std::stoll(*v));
    } catch (...) {
    }
  }
#endif
  return kUploadLimit;
}

void setOnlineUploadLimitForTests(std::optional<std::chrono::milliseconds> limit) {
  std::lock_guard lock(limitMu);
  limitForTests = limit;
}

// The values are taken from the snapshot as they stand; have_soc tells the service whether soc was
// read at all.
std::string onlineUploadSummaryJSON(const BatteryReportSnapshot& s) {
  OrderedJSON j = OrderedJSON::object();
  j["created_at"] = formatRFC3339UTC(s.CreatedAt, Fraction::None);
  j["data_source"] = s.DataSource;
  j["delta_v"] = multibrand::numberJSON(s.DeltaV);
  j["group_count"] = s.ValidGroupCount;
  j["have_soc"] = s.HaveSOC;
  j["pack_voltage"] = multibrand::numberJSON(s.PackVoltage);
  j["platform"] = s.Platform;
  j["soc"] = multibrand::numberJSON(s.SOC);
  j["vin"] = s.VIN;
  return multibrand::dumpJSON(j, -1);
}

// Nothing is escaped: the values go in byte for byte, so the callers must see to their form. The
// blank line ends each part's headers, and the line break before a boundary belongs to the
// boundary, so the PDF gains no bytes.
MultipartBody onlineUploadBody(std::string_view sessionID, std::string_view summary, std::string_view pdfName,
                               std::string_view pdf, std::string_view boundary) {
  std::string b;
  const std::string dash = "--" + std::string(boundary);
  b += dash + "\r\nContent-Disposition: form-data; name=\"session_id\"\r\n\r\n";
  b += sessionID;
  b += "\r\n" + dash + "\r\nContent-Disposition: form-data; name=\"summary\"\r\n\r\n";
  b += summary;
  b += "\r\n" + dash + "\r\nContent-Disposition: form-data; name=\"report\"; filename=\"";
  b += pdfName;  // made of letters, digits, "-" and "_" only
  b += "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
  b += pdf;
  // The two dashes after the boundary mark the end of the whole body.
  b += "\r\n" + dash + "--\r\n";
  return {"multipart/form-data; boundary=" + std::string(boundary), std::move(b)};
}

std::string refusalReplyText(std::string_view reply, const BearerToken& token) {
  // Cut first, with room for the token written across the cut: a long reply
  // costs no more than its kept part.
  const std::string_view forms[] = {token.secretValue()};
  const RedactedPrefix kept = redactSecretsPrefix(trimSpace(reply), forms, kRefusalReplyBytes);
  std::string text = withoutBearerValues(kept.text);
  // Cut a second time because a mark can be longer than what it replaced: "bearer x" has 8 bytes,
  // "bearer [redacted]" has 17.
  text.resize(wholeCharacters(text, kRefusalReplyBytes));
  return text;
}

// The uncut form for the log. The known token goes first, wherever it stands, then whatever
// follows the word "bearer".
std::string refusalTextWhole(std::string_view reply, const BearerToken& token) {
  const std::string_view forms[] = {token.secretValue()};
  return withoutBearerValues(redactSecrets(trimSpace(reply), forms));
}

Result<OnlineUploadReply> uploadOnlineReport(const std::string& sessionID, const std::string& uploadURL,
                                             const BearerToken& token, const std::filesystem::path& pdf,
                                             const BatteryReportSnapshot& s) {
  auto [addr, addrErr] = parseUploadAddress(uploadURL);
  if (addrErr) return {{}, addrErr};
  // Plain http is accepted for the loopback names only, so the token and the report don't cross a
  // network unencrypted.
  if (addr.scheme != "https" && !(addr.scheme == "http" && isLoopbackLiteral(addr.host)))
    return {{}, Error("the upload address is neither https nor http to this computer")};
  auto [bytes, readErr] = readWholeFile(pdf);
  if (readErr) return {{}, readErr};
  auto [boundary, randomErr] = randomBoundary();
  if (randomErr) return {{}, randomErr};
  MultipartBody body = onlineUploadBody(sessionID, onlineUploadSummaryJSON(s), utf8FromPath(pdf.filename()), bytes,
                                        boundary);
  platform::HttpPost post;
  post.https = addr.scheme == "https";
  post.host = addr.host;
  post.port = addr.port;
  // A request target must begin with a slash: an empty rest gives "/", "?a=1" gives "/?a=1", and
  // "/up?a=1" stays.
  post.target = addr.rest.empty() ? "/" : (addr.rest.front() == '?' ? "/" + addr.rest : addr.rest);
  auto [authorization, tokenErr] = token.authorizationHeader();
  if (tokenErr) return {{}, tokenErr};
  post.headers = {{"Content-Type", body.contentType}, {"Authorization", std::move(authorization)}};
  post.body = std::move(body.body);
  post.limit = onlineUploadLimit();
  auto [reply, postErr] = platform::httpPost(post);
  // No answer came, so there is no refusal to hand over, only the wrapped cause.
  if (postErr) return {{}, errorf("nie udało się przesłać raportu na serwer: {}", wrap(postErr))};
  if (reply.status >= 200 && reply.status < 300) {
    // With exceptions turned off, bad JSON comes back as a discarded value and is tested below.
    const auto j = nlohmann::json::parse(reply.body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return {{}, Error("nieprawidłowa odpowiedź serwera raportów: invalid JSON")};
    OnlineUploadReply out;
    // A missing or non-text field leaves its string empty and the upload still counts as done, so
    // callers must expect empty values.
    if (auto it = j.find("report_id"); it != j.end() && it->is_string()) out.reportID = it->get<std::string>();
    if (auto it = j.find("report_url"); it != j.end() && it->is_string()) out.reportURL = it->get<std::string>();
    return {std::move(out), {}};
  }
  // The reason phrase is the service's text as much as the body is. The log
  // gets both whole: a token of another run in them, or one the transport
  // cut, is known only to the agent, which scrubs them before they are cut.
  OnlineUploadReply refused;
  // Here the result carries a value beside the error, so a caller has to look at the refusal
  // although the call failed.
  refused.refusal = OnlineUploadRefusal{reply.status, refusalTextWhole(reply.reason, token),
                                        refusalTextWhole(reply.body, token)};
  // An empty reason would leave "502 " with its blank; the trim below makes it "502".
  const std::string statusLine = std::to_string(reply.status) + " " + refusalReplyText(reply.reason, token);
  return {std::move(refused),
          errorf("serwer odrzucił raport ({}): {}", trimSpace(statusLine), refusalReplyText(reply.body, token))};
}

}  // namespace twk

#include "online/online_requests.h"

#include "common/text.h"
#include "online/log_redaction.h"
#include "online/online_messages.h"
#include "online/technical_log.h"
#include "online/web_address.h"

namespace twk {

static_assert(kMaxTokenBytes <= kMaxLogSecretBytes, "every accepted token can be kept out of the log");

Error validateOnlineRunRequest(const OnlineRunRequest& req) {
  const int lang = req.language;
  if (trimSpace(req.sessionID).empty() || req.token.blank()) return Error(onlineMsg(lang, "missing_session"));
  // The limits keep a hostile page from filling logs, file names and the worker's input.
  // A token is visible ASCII: anything else could end the upload's header line
  // and begin another, and would reach the log in a form of the peer's making.
  if (req.sessionID.size() > kMaxSessionIDBytes || holdsControlCharacter(req.sessionID) ||
      req.token.secretValue().size() > kMaxTokenBytes || !req.token.longEnough() || !req.token.visibleAscii())
    return Error(onlineMsg(lang, "bad_request"));
  if (req.uploadURL.size() > kMaxUploadURLBytes) return Error(onlineMsg(lang, "bad_server"));
  auto [addr, err] = parseUploadAddress(req.uploadURL);
  if (err) return Error(onlineMsg(lang, "bad_server"));
  if (addr.scheme == "https") return {};
  if (addr.scheme == "http" && (addr.host == "127.0.0.1" || addr.host == "localhost")) return {};
  return Error(onlineMsg(lang, "https_required"));
}

Error acceptOnlineRunRequest(const OnlineRunRequest& req) {
  if (Error invalid = validateOnlineRunRequest(req)) return invalid;
  const bool withheld = logOutsideTextsWithheld();
  req.token.keepOutOfLog();
  if (!withheld && logOutsideTextsWithheld())
    onlineTechnicalLog("technical log: the accepted tokens kept out of it reached {} bytes; no text from outside is "
                       "written into it until the connector starts again",
                       kLogSecretsBytes);
  return {};
}

}  // namespace twk

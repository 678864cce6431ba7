#include "online/online_requests.h"

#include "common/text.h"
#include "online/online_messages.h"
#include "online/web_address.h"

namespace twk {

Error validateOnlineRunRequest(const OnlineRunRequest& req) {
  const int lang = req.language;
  if (trimSpace(req.sessionID).empty() || req.token.blank()) return Error(onlineMsg(lang, "missing_session"));
  // The limits keep a hostile page from filling logs, file names and the worker's input;
  // a control character in the token would end the upload's header line and begin another.
  if (req.sessionID.size() > kMaxSessionIDBytes || holdsControlCharacter(req.sessionID) ||
      req.token.secretValue().size() > kMaxTokenBytes || !req.token.longEnough() ||
      holdsControlCharacter(req.token.secretValue()))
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
  req.token.keepOutOfLog();
  return {};
}

}  // namespace twk

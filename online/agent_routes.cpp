/*
 * Answers the HTTP requests of one local listener, whose role port fixes the transport. serve
 * checks the Host name, the path and the origin in that order before routed picks a handler, then
 * puts the CORS headers it gathered in front of the reply's own. The status routes only report,
 * while run and probe claim the session in the shared state before starting a job and answer 409
 * when the claim fails. An exception thrown by a job is logged and becomes a 500 reply.
 */
#include "online/agent_routes.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>

#include "common/text.h"
#include "multibrand/json_form.h"
#include "online/commander_accumulator.h"
#include "online/online_messages.h"
#include "online/technical_log.h"
#include "routepolicy/policy.h"

namespace twk {
namespace {

using multibrand::OrderedJSON;

constexpr std::string_view kFaultText =
    "TWK VUZI Vodavarad przerwał odczyt. Uruchom Vodavarad ponownie i spróbuj jeszcze raz.";

// Keys of the objects built here are written in alphabetical order.
std::string sortedJSON(const nlohmann::json& j) { return multibrand::dumpJSON(OrderedJSON::parse(j.dump()), -1); }

AgentReply failure(int status, std::string_view message) {
  return onlineJSONReply(status, sortedJSON({{"message", std::string(message)}, {"ok", false}}));
}

// Failures of /run, other than a wrong method, use the same OnlineRunResult encoding as a success,
// so its caller decodes one format; /probe answers through failure() with message and ok instead.
AgentReply runFailure(int status, std::string message) {
  OnlineRunResult r;
  r.message = std::move(message);
  return onlineJSONReply(status, encodeOnlineRunResult(r));
}

AgentReply methodNotAllowed() { return onlineTextReply(405, "method not allowed"); }

// GET /interface only reports and is left out, but /run and /probe count with any method, because
// /probe starts a job on GET as well as on POST.
bool isJobRoute(const std::string& path, const std::string& method) {
  return path == "/run" || path == "/probe" || (path == "/interface" && method == "POST");
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A % without two hex digits after it is copied as it stands and raises no error: a%20b+c%4
// becomes "a b c%4".
std::string percentDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

// Searches by exact key, so the name must be passed in lower case; AgentReply::header ignores case
// instead.
const std::string* AgentRequest::header(const std::string& lowerName) const {
  const auto it = headers.find(lowerName);
  return it == headers.end() ? nullptr : &it->second;
}

const std::string* AgentReply::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (equalsIgnoreCase(k, name)) return &v;
  }
  return nullptr;
}

AgentReply onlineJSONReply(int status, std::string json) {
  AgentReply r;
  r.status = status;
  r.headers = {{"Content-Type", "application/json; charset=utf-8"}, {"Cache-Control", "no-store"}};
  r.body = std::move(json) + "\n";
  return r;
}

AgentReply onlineTextReply(int status, std::string_view text) {
  AgentReply r;
  r.status = status;
  r.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Content-Type-Options", "nosniff"}};
  r.body = std::string(text) + "\n";
  return r;
}

// Names are decoded before they are compared, and the first match wins: interface=a&interface=b
// gives a. A missing parameter and one without a value both give an empty string.
std::string queryParameter(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const auto eq = pair.find('=');
    if (percentDecode(pair.substr(0, eq)) == name)
      return eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

// listen_ and link_ are computed from portText_, so the class must declare portText_ before both:
// members are initialised in the order of their declaration, not of this list. rolePort decides
// behaviour and the reported listen text, while boundPort is compared with the Host header.
OnlineListenerRoutes::OnlineListenerRoutes(int rolePort, int boundPort, OnlineAgentState& state, OnlineJobs jobs)
    : rolePort_(rolePort),
      boundPort_(boundPort),
      portText_(std::to_string(rolePort)),
      listen_("127.0.0.1:" + portText_),
      link_(routepolicy::TransportForPort(portText_)),
      state_(state),
      jobs_(std::move(jobs)) {}

AgentReply OnlineListenerRoutes::serve(const AgentRequest& req) {
  // A page that rebinds its own name to 127.0.0.1 still sends that name: only
  // the loopback names with our port are served.
  const std::string* host = req.header("host");
  const std::string port = std::to_string(boundPort_);
  // A missing Host is refused too, and the port has to be there: a bare localhost does not match.
  if (!host || !(equalsIgnoreCase(*host, "127.0.0.1:" + port) || equalsIgnoreCase(*host, "localhost:" + port)))
    return onlineTextReply(403, "host not allowed");

  const auto q = req.target.find('?');
  const std::string path = req.target.substr(0, q);
  const std::string query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
  const bool known = path == "/health" || path == "/run" || path == "/probe" || path == "/interface" ||
                     (path == "/interfaces" && rolePort_ == kAgentPort);
  if (!known) return onlineTextReply(404, "404 page not found");

  std::vector<std::pair<std::string, std::string>> cors;
  const std::string* originHeader = req.header("origin");
  const std::string origin(originHeader ? trimSpace(*originHeader) : std::string_view{});
  if (!origin.empty()) {
    // This refusal, like the two above, goes out without the CORS headers gathered below, so a
    // page of another origin cannot read its text.
    if (!jobs_.originAllowed(origin)) return onlineTextReply(403, "origin not allowed");
    cors.emplace_back("Access-Control-Allow-Origin", origin);
    // The header above repeats the caller's own origin, so a cache must keep replies for different
    // origins apart.
    cors.emplace_back("Vary", "Origin");
  }
  cors.emplace_back("Access-Control-Allow-Headers", "Content-Type, Authorization");
  cors.emplace_back("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
  if (const std::string* pna = req.header("access-control-request-private-network"); pna && equalsIgnoreCase(*pna, "true"))
    cors.emplace_back("Access-Control-Allow-Private-Network", "true");

  AgentReply reply;
  // A preflight ends here with 204, so OPTIONS reaches no handler and starts no job.
  if (req.method == "OPTIONS") {
    reply.status = 204;
  } else if (origin.empty() && isJobRoute(path, req.method) &&
             (!req.header(toLowerAscii(kLocalClientHeader)) || trimSpace(*req.header(toLowerAscii(kLocalClientHeader))).empty())) {
    // Without an Origin, the job routes need a non-blank kLocalClientHeader from the caller. Its
    // name is lowercased for the lookup because header() wants lower-case keys.
    reply = onlineTextReply(403, "origin required");
  } else {
    reply = routed(req, path, query);
  }
  reply.headers.insert(reply.headers.begin(), cors.begin(), cors.end());
  return reply;
}

AgentReply OnlineListenerRoutes::routed(const AgentRequest& req, const std::string& path, const std::string& query) {
  if (path == "/health") return req.method == "GET" ? health() : methodNotAllowed();
  if (path == "/interfaces") return req.method == "GET" ? interfaces() : methodNotAllowed();
  if (path == "/interface") return req.method == "GET" || req.method == "POST" ? interfaceState(req) : methodNotAllowed();
  if (path == "/run") return run(req);
  // serve has already refused unknown paths, so what is left here is /probe.
  return probe(req, query);
}

AgentReply OnlineListenerRoutes::health() const {
  nlohmann::json j;
  // ok and ready are constants: they say that the listener answers, not that a job could start
  // now.
  j["ok"] = true;
  j["version"] = kAgentVersion;
  j["ready"] = true;
  j["selected_interface"] = link_;
  j["interface_preference"] = link_;
  j["listen"] = listen_;
  if (rolePort_ == kBridgePort) {
    j["product"] = "TWK VUZI Vodavarad — Enhance Zariridaz Bridge";
    j["mode"] = "commander_isolated";
    j["commander"] = kCommanderDeviceAddress;
    j["report_capable"] = jobs_.commanderReportsEnabled();
    j["wifi_ssid"] = jobs_.currentSSID();
    j["expected_wifi_ssid"] = kCommanderSSID;
  } else {
    j["product"] = "TWK VUZI Vodavarad — USB/J2534";
    j["mode"] = "usb_j2534_isolated";
    j["tesla_only"] = true;
    j["supported_interfaces"] = {"j2534"};
    j["commander_bridge"] = "127.0.0.1:17632";
  }
  return onlineJSONReply(200, sortedJSON(j));
}

AgentReply OnlineListenerRoutes::interfaces() const {
  nlohmann::json j;
  j["ok"] = true;
  j["preference"] = "j2534";
  j["locked"] = true;
  j["j2534"] = {{"driver_candidates", jobs_.compatibleJ2534Drivers()}, {"listen", "127.0.0.1:17631"}};
  j["commander"] = {{"isolated", true}, {"listen", "127.0.0.1:17632"}};
  return onlineJSONReply(200, sortedJSON(j));
}

// A POST switches nothing: the requested interface is read for the log line only, and a body that
// is too large or cannot be decoded logs an empty name. Both methods get link_ back.
AgentReply OnlineListenerRoutes::interfaceState(const AgentRequest& req) const {
  if (rolePort_ == kAgentPort && req.method == "POST") {
    std::string requested;
    if (!req.bodyTooLarge && req.body.size() <= kInterfaceBodyLimit) {
      auto [value, err] = decodeOnlineStringField(req.body, "interface");
      if (!err) requested = std::string(trimSpace(value));
    }
    onlineTechnicalLog("USB listener ignored interface switch request={}; route remains j2534", fromOutside(requested));
  }
  nlohmann::json j;
  j["ok"] = true;
  j["interface"] = link_;
  j["locked"] = true;
  j["listen"] = listen_;
  return onlineJSONReply(200, sortedJSON(j));
}

// transport lives outside the try and is passed by reference, so the log line of a fault shows the
// forced interface once runGuarded has set it, and the port's own transport before that.
AgentReply OnlineListenerRoutes::run(const AgentRequest& req) {
  std::string transport = routepolicy::TransportForPort(portText_);
  try {
    return runGuarded(req, transport);
  } catch (const std::exception& e) {
    onlineTechnicalLog("PANIC during online run listener={} transport={}: {}", fromOutside(listen_),
                       fromOutside(transport), fromOutside(e.what()));
  } catch (...) {
    onlineTechnicalLog("PANIC during online run listener={} transport={}: {}", fromOutside(listen_),
                       fromOutside(transport), "unknown fault");
  }
  return runFailure(500, std::string(kFaultText));
}

AgentReply OnlineListenerRoutes::runGuarded(const AgentRequest& req, std::string& transport) {
  if (req.method != "POST") return methodNotAllowed();
  Result<OnlineRunRequest> decoded;
  if (req.bodyTooLarge) decoded.error = Error(std::string(kJSONTooLarge));
  else decoded = decodeOnlineRunRequest(req.body);
  // No request has been decoded at this point, so its language is unknown and 0 is passed instead.
  if (decoded.error) return runFailure(400, onlineMsg(0, "bad_request") + ": " + decoded.error.text());
  OnlineRunRequest& request = decoded.value;
  const std::string requested(trimSpace(request.interface));
  // Overwrites the interface before validation, so validation and the job both see the forced one;
  // requested is kept for the log.
  request.interface = routepolicy::Force(portText_, requested);
  transport = request.interface;
  // A request that is taken has its token kept out of the log before any line
  // about it; one refused, as busy too, keeps nothing: the store does not grow
  // with requests that start no job.
  const Error invalid = validateOnlineRunRequest(request);
  // Filled only once beginOnlineSession has succeeded. As a local of the whole function it stays
  // in scope through jobs_.run, whether that returns or throws.
  std::optional<OnlineSessionHold> hold;
  if (!invalid && beginOnlineSession(state_)) {
    hold.emplace(state_);
    (void)acceptOnlineRunRequest(request);
  }
  onlineTechnicalLog("session {}: route locked listener={} requested_interface={} forced_interface={}",
                     fromOutside(request.sessionID), fromOutside(listen_), fromOutside(requested),
                     fromOutside(request.interface));
  // invalid is tested first because an invalid request has no hold either and would otherwise be
  // answered as busy. Both refusals come after the log line, so they leave a trace in the log too.
  if (invalid) return runFailure(400, invalid.text());
  if (!hold) return runFailure(409, onlineMsg(request.language, "busy"));
  auto [result, jobErr] = jobs_.run(request);
  if (jobErr) return runFailure(502, jobErr.text());
  return onlineJSONReply(200, encodeOnlineRunResult(result));
}

// Takes the interface from the query and an optional read session from a POST body; an empty body
// leaves readSession empty. The session is claimed only after the input has passed, so a malformed
// request does not occupy it.
AgentReply OnlineListenerRoutes::probe(const AgentRequest& req, const std::string& query) {
  if (req.method != "GET" && req.method != "POST") return methodNotAllowed();
  const std::string requested(trimSpace(queryParameter(query, "interface")));
  std::string readSession;
  // A body cut at the server's cap arrives empty: it is no empty body. Nor is one of blanks.
  if (req.method == "POST" && (req.bodyTooLarge || !req.body.empty())) {
    if (req.bodyTooLarge || req.body.size() > kProbeBodyLimit) return failure(400, "invalid probe request");
    auto [value, err] = decodeOnlineStringField(req.body, "read_session_id");
    if (err) return failure(400, "invalid probe request");
    readSession = normalizeCommanderReadSessionID(value);
  }
  const std::string forced = routepolicy::Force(portText_, requested);
  onlineTechnicalLog("probe route locked listener={} requested_interface={} forced_interface={} read_session={}",
                     fromOutside(listen_), fromOutside(requested), fromOutside(forced), fromOutside(readSession));
  if (!beginOnlineSession(state_)) return failure(409, onlineMsg(0, "busy"));
  // Declared outside the try, so it is still in scope while the handlers below write their log
  // lines.
  OnlineSessionHold hold(state_);
  try {
    auto [resultJSON, err] = jobs_.probe(forced, readSession);
    if (err) return failure(502, err.text());
    return onlineJSONReply(200, std::move(resultJSON));
  } catch (const std::exception& e) {
    onlineTechnicalLog("PANIC during online probe listener={} transport={}: {}", fromOutside(listen_),
                       fromOutside(forced), fromOutside(e.what()));
  } catch (...) {
    onlineTechnicalLog("PANIC during online probe listener={} transport={}: {}", fromOutside(listen_),
                       fromOutside(forced), "unknown fault");
  }
  return failure(500, kFaultText);
}

}  // namespace twk

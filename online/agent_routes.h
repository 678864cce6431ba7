#pragma once
// The routes of one agent listener, free of any socket: a request read by the
// server goes in, the reply to write comes out. The order of the checks is
// fixed: Host, then the path, then origin and CORS, then the route.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "online/agent_sessions.h"
#include "online/commander_protocol.h"
#include "online/online_records.h"

namespace twk {

inline constexpr int kAgentPort = 17631;
inline constexpr int kBridgePort = 17632;
inline constexpr std::string_view kCommanderDeviceAddress = "192.168.4.1:1338";
inline constexpr std::string_view kAgentVersion = "0.8.6.5-commander-session-accumulator";
// Local tools without an Origin send this header on "/run", "/probe" and POST
// "/interface"; a browser cannot add it to a cross-origin request without a
// preflight that the CORS answer does not allow.
inline constexpr std::string_view kLocalClientHeader = "X-Vodavarad-Client";

inline constexpr std::size_t kRunBodyLimit = 65536;
inline constexpr std::size_t kProbeBodyLimit = 16384;
inline constexpr std::size_t kInterfaceBodyLimit = 4096;

struct AgentRequest {
  std::string method;
  std::string target;                          // path and query as sent
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  bool bodyTooLarge = false;  // the server stopped reading at its limit

  const std::string* header(const std::string& lowerName) const;
};

struct AgentReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  const std::string* header(std::string_view name) const;
};

// What the routes start and ask; the agent gives the real ones, tests their own.
struct OnlineJobs {
  std::function<Result<OnlineRunResult>(const OnlineRunRequest&)> run;
  // The probe's result object as JSON text.
  std::function<Result<std::string>(const std::string& interface, const std::string& readSessionID)> probe;
  std::function<int()> compatibleJ2534Drivers;
  std::function<bool()> commanderReportsEnabled;
  std::function<std::string()> currentSSID;
  std::function<bool(std::string_view origin)> originAllowed;
};

// The live jobs: the worker supervisors, driver discovery, the environment.
OnlineJobs liveOnlineJobs();

class OnlineListenerRoutes {
 public:
  // rolePort is 17631 or 17632 and decides the link and the texts; boundPort is
  // the port actually listened on, which the Host header must name.
  OnlineListenerRoutes(int rolePort, int boundPort, OnlineAgentState& state, OnlineJobs jobs);

  AgentReply serve(const AgentRequest& req);

  const std::string& listenAddress() const { return listen_; }

 private:
  AgentReply routed(const AgentRequest& req, const std::string& path, const std::string& query);
  AgentReply health() const;
  AgentReply interfaces() const;
  AgentReply interfaceState(const AgentRequest& req) const;
  AgentReply run(const AgentRequest& req);
  AgentReply runGuarded(const AgentRequest& req, std::string& transport);
  AgentReply probe(const AgentRequest& req, const std::string& query);

  int rolePort_;
  int boundPort_;
  std::string portText_;
  std::string listen_;
  std::string link_;
  OnlineAgentState& state_;
  OnlineJobs jobs_;
};

// A JSON reply: "Content-Type: application/json; charset=utf-8", "Cache-Control: no-store", one line and a line feed.
AgentReply onlineJSONReply(int status, std::string json);
AgentReply onlineTextReply(int status, std::string_view text);

// The query parameter's value, percent-decoded; empty when absent.
std::string queryParameter(std::string_view query, std::string_view name);

}  // namespace twk

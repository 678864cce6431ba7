#pragma once
// The HTTP server under one agent listener: exactly 127.0.0.1, exclusive use
// of the port, a socket no child inherits, and limits that a hostile or stuck
// client cannot pass: headers of at most 8 KiB and 64 lines, 10 s from the
// connection to the whole request (header and body), bodies (chunked ones
// too) cut at the limit, one request per connection, 2 s in all after the
// reply, at most 32 connections, of which a newcomer to a full table pushes
// out the oldest one waiting on its client. Each request runs on a task of its own.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "common/error.h"
#include "online/agent_routes.h"

namespace twk {

struct AgentServerLimits {
  std::size_t headerBytes = 8 * 1024;
  std::size_t headerLines = 64;
  std::chrono::milliseconds readLimit{10000};  // the whole request, counted from the connection
  std::size_t bodyBytes = kRunBodyLimit;
  // After the reply: what the client still sends is read and dropped, so that
  // closing does not reset the reply away; for this long in all.
  std::chrono::milliseconds drainLimit{2000};
  int maxConnections = 32;
};

class AgentServer {
 public:
  using Handler = std::function<AgentReply(const AgentRequest&)>;

  // Binds 127.0.0.1:port (0 picks a free port, for tests).
  static Result<std::unique_ptr<AgentServer>> listen(int port, Handler handler, AgentServerLimits limits = {});
  ~AgentServer();

  int port() const;
  // Serves until stop().
  void serve();
  // Closes the listener and every connection, then waits for running handlers.
  void stop();
  // True once no connection is open any more, within the limit (tests wait on it
  // rather than knocking until a connection is let in again).
  bool waitForNoConnections(std::chrono::milliseconds limit);

  struct Impl;

 private:
  explicit AgentServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace twk

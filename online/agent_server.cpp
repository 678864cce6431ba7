#include "online/agent_server.h"

#include <utility>  // Boost 1.74's Asio needs it before itself under C++20

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

#include "common/errorf.h"
#include "common/sync.h"
#include "common/text.h"
#include "platform/socket_handles.h"

namespace twk {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

class Connection;

}  // namespace

struct AgentServer::Impl {
  // Connections left in the io_context go first, while the counters they touch still live.
  ~Impl() {
    acceptor.reset();
    ioc.reset();
  }
  std::unique_ptr<asio::io_context> ioc = std::make_unique<asio::io_context>();
  std::optional<tcp::acceptor> acceptor{std::in_place, *ioc};
  Handler handler;
  AgentServerLimits limits;
  std::atomic<int> connections{0};
  WaitGroup open;  // the same connections, for waiters
  WaitGroup handlers;
  std::atomic<bool> stopping{false};
  // The open connections in the order they came, oldest first.
  std::mutex tableMu;
  std::list<Connection*> table;  // guarded by tableMu

  void accept();
  // With the table full: closes the oldest connection that waits on its
  // client (no handler running, no reply being written). False when every one
  // is busy serving.
  bool closeOldestIdle();
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, AgentServer::Impl& server) : stream_(std::move(socket)), server_(server) {
    std::lock_guard lock(server_.tableMu);
    place_ = server_.table.insert(server_.table.end(), this);
  }
  ~Connection() {
    leaveTable();
    --server_.connections;
    server_.open.done();
  }

  // Under the table's lock: true while the connection only waits on its client.
  bool idleLocked() const { return !serving_; }
  // Under the table's lock, on the server's executor: the connection is taken
  // from the table and closed; its pending reads end and let it go.
  void evictLocked() {
    server_.table.erase(*place_);
    place_.reset();
    close();
  }

  void start() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.limits.headerBytes));
    parser_->body_limit(server_.limits.bodyBytes);
    stream_.expires_after(server_.limits.readLimit);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
  }

 private:
  void onHeader(beast::error_code ec) {
    if (ec) return failed(ec);
    std::size_t lines = 0;
    for (auto it = parser_->get().begin(); it != parser_->get().end(); ++it) ++lines;
    if (lines > server_.limits.headerLines) return reply(onlineTextReply(431, "request header fields too large"));
    if (parser_->is_done()) return dispatch(false);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec == http::error::body_limit) return self->dispatch(true);
      if (ec) return self->failed(ec);
      self->dispatch(false);
    });
  }

  void failed(beast::error_code ec) {
    // A declared length over the cap is known with the header already.
    if (ec == http::error::body_limit) return dispatch(true);
    if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == asio::error::eof ||
        ec == asio::error::operation_aborted || ec == asio::error::connection_reset) {
      close();
      return;
    }
    if (ec == http::error::header_limit) return reply(onlineTextReply(431, "request header fields too large"));
    reply(onlineTextReply(400, "malformed request"));
  }

  void dispatch(bool tooLarge) {
    stream_.expires_never();
    {
      // One let go for a newcomer just as its request came in is not served.
      std::lock_guard lock(server_.tableMu);
      if (!place_) return;
      serving_ = true;
    }
    AgentRequest req;
    const auto& msg = parser_->get();
    req.method = std::string(msg.method_string());
    req.target = std::string(msg.target());
    for (const auto& field : msg) {
      std::string name = toLowerAscii(std::string_view(field.name_string().data(), field.name_string().size()));
      std::string value(field.value());
      auto [it, fresh] = req.headers.emplace(name, value);
      if (!fresh) it->second += ", " + value;  // repeated fields, as one list
    }
    req.bodyTooLarge = tooLarge;
    if (!tooLarge) req.body = msg.body();
    server_.handlers.add();
    std::thread([self = shared_from_this(), req = std::move(req)]() mutable {
      AgentServer::Impl& server = self->server_;
      AgentReply r;
      try {
        r = server.handler(req);
      } catch (...) {
        r = onlineTextReply(500, "internal error");
      }
      // The connection belongs to the io_context again before the server may go.
      auto executor = self->stream_.get_executor();
      asio::post(executor, [self = std::move(self), r = std::move(r)]() mutable { self->reply(std::move(r)); });
      server.handlers.done();
    }).detach();
  }

  void reply(AgentReply r) {
    setServing(true);
    response_.emplace();
    response_->result(static_cast<unsigned>(r.status));
    response_->version(11);
    for (const auto& [k, v] : r.headers) response_->set(k, v);
    response_->set(http::field::connection, "close");
    response_->body() = std::move(r.body);
    response_->keep_alive(false);
    response_->prepare_payload();
    stream_.expires_after(server_.limits.readLimit);
    http::async_write(stream_, *response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      self->startDrain();
    });
  }

  // Sends our end, then reads what the client still sends until it closes, so
  // that closing does not reset the reply away; for drainLimit in all, which
  // no byte of the client extends.
  void startDrain() {
    setServing(false);
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(server_.limits.drainLimit);
    drain();
  }

  void drain() {
    stream_.async_read_some(asio::buffer(scratch_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      self->drain();
    });
  }

  void setServing(bool serving) {
    std::lock_guard lock(server_.tableMu);
    serving_ = serving;
  }

  void leaveTable() {
    std::lock_guard lock(server_.tableMu);
    if (place_) server_.table.erase(*place_);
    place_.reset();
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

  beast::tcp_stream stream_;
  AgentServer::Impl& server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::string_body>> response_;
  char scratch_[4096];
  std::optional<std::list<Connection*>::iterator> place_;  // guarded by the table's lock
  bool serving_ = false;                                   // guarded by the table's lock
};

}  // namespace

void AgentServer::Impl::accept() {
  acceptor->async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec) {
      if (stopping || ec == asio::error::operation_aborted) return;
      accept();
      return;
    }
    platform::keepSocketFromChildren(static_cast<std::uintptr_t>(socket.native_handle()));
    // A full table makes room by letting its oldest idle client go: clients
    // that only hold a connection cannot lock everyone else out.
    if (!closeOldestIdle()) {
      beast::error_code ignored;
      socket.close(ignored);
    } else {
      ++connections;
      open.add();
      std::make_shared<Connection>(std::move(socket), *this)->start();
    }
    accept();
  });
}

bool AgentServer::Impl::closeOldestIdle() {
  std::lock_guard lock(tableMu);
  if (table.size() < static_cast<std::size_t>(limits.maxConnections)) return true;
  for (Connection* c : table) {
    if (c->idleLocked()) {
      c->evictLocked();
      return true;
    }
  }
  return false;
}

AgentServer::AgentServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

AgentServer::~AgentServer() { stop(); }

Result<std::unique_ptr<AgentServer>> AgentServer::listen(int port, Handler handler, AgentServerLimits limits) {
  auto impl = std::make_unique<Impl>();
  impl->handler = std::move(handler);
  impl->limits = limits;
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port));
  beast::error_code ec;
  impl->acceptor->open(endpoint.protocol(), ec);
  if (ec) return {{}, errorf("listen tcp 127.0.0.1:{}: {}", port, ec.message())};
  platform::keepSocketFromChildren(static_cast<std::uintptr_t>(impl->acceptor->native_handle()));
#ifdef _WIN32
  // Nobody else may bind the port while we hold it, nor share it with us.
  impl->acceptor->set_option(asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true), ec);
#endif
  impl->acceptor->bind(endpoint, ec);
  if (!ec) impl->acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return {{}, errorf("listen tcp 127.0.0.1:{}: {}", port, ec.message())};
  impl->accept();
  return {std::unique_ptr<AgentServer>(new AgentServer(std::move(impl))), {}};
}

int AgentServer::port() const {
  beast::error_code ec;
  return impl_->acceptor->local_endpoint(ec).port();
}

void AgentServer::serve() {
  auto guard = asio::make_work_guard(*impl_->ioc);
  impl_->ioc->run();
}

void AgentServer::stop() {
  if (impl_->stopping.exchange(true)) return;
  asio::post(*impl_->ioc, [this] {
    beast::error_code ignored;
    impl_->acceptor->close(ignored);
  });
  // Handlers finish before their connections go; a job's handler waits for its worker.
  impl_->handlers.waitFor(std::chrono::hours(24));
  impl_->ioc->stop();
}

bool AgentServer::waitForNoConnections(std::chrono::milliseconds limit) { return impl_->open.waitFor(limit); }

}  // namespace twk

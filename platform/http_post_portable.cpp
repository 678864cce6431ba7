// The POST of the native build: Beast over Asio, TLS through OpenSSL with the
// system's trust store (SSL_CERT_FILE and SSL_CERT_DIR are honoured).
#ifndef _WIN32
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <utility>  // Boost 1.74's Asio needs it before itself under C++20

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <optional>

#include "common/errorf.h"
#include "platform/http_post.h"

namespace twk::platform {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Deadline = std::chrono::steady_clock::time_point;

// A larger reply is not read: its status still counts.
constexpr std::size_t kReplyReadLimit = 4u << 20;

// Runs one asynchronous step to its end or to the deadline; at the deadline
// the socket is closed and the step ends as timed out.
template <class Start>
beast::error_code step(asio::io_context& ioc, tcp::socket& socket, Deadline deadline, Start start) {
  // Stays empty until the handler has run, which tells a finished step from one cut off by the
  // deadline.
  std::optional<beast::error_code> result;
  // The handler takes whatever else an operation reports, such as byte counts or the endpoint, and
  // keeps only the error.
  start([&](beast::error_code ec, auto&&...) { result = ec; });
  // A context that has run out of work stays stopped; without the restart the next step would
  // return at once with no result.
  ioc.restart();
  ioc.run_until(deadline);
  if (result) return *result;
  beast::error_code ignored;
  // Closing the socket cancels the pending operation. The run below then lets its handler finish,
  // because that handler writes to result in this frame and must not outlive it.
  socket.close(ignored);
  ioc.restart();
  ioc.run();
  return asio::error::timed_out;
}

// Serves plain and TLS connections alike. The socket is passed beside the stream so that a step
// can close it underneath TLS.
template <class Stream>
Result<HttpReply> exchange(asio::io_context& ioc, tcp::socket& socket, Stream& stream, const HttpPost& post,
                           Deadline deadline) {
  http::request<http::string_body> req{http::verb::post, post.target.empty() ? "/" : post.target, 11};
  // The Host header names the port only when it is not the scheme's own: https with port 0 or 443
  // sends the bare host, with port 8443 the host followed by ":8443".
  const bool defaultPort = post.port == 0 || post.port == (post.https ? 443 : 80);
  req.set(http::field::host, defaultPort ? post.host : post.host + ":" + std::to_string(post.port));
  for (const auto& [k, v] : post.headers) req.set(k, v);
  // Set after the caller's headers, so it replaces a Connection header among them.
  req.set(http::field::connection, "close");
  req.body() = post.body;
  // Has to follow the body, since it derives Content-Length from it.
  req.prepare_payload();
  if (auto ec = step(ioc, socket, deadline, [&](auto h) { http::async_write(stream, req, h); }))
    return {{}, errorf("sending the request: {}", ec.message())};
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(kReplyReadLimit);
  auto ec = step(ioc, socket, deadline, [&](auto h) { http::async_read(stream, buffer, parser, h); });
  // A body over the 4 MiB limit ends the read with body_limit, but the status line is parsed by
  // then and still makes a reply. An end of stream is accepted only once the header is complete.
  if (ec && ec != http::error::body_limit && !(ec == http::error::end_of_stream && parser.is_header_done()))
    return {{}, errorf("reading the reply: {}", ec.message())};
  HttpReply reply;
  reply.status = static_cast<int>(parser.get().result_int());
  reply.reason = std::string(parser.get().reason());
  // With the default limit a body of 300000 bytes is cut to 262144; a shorter one is kept whole.
  reply.body = parser.get().body().substr(0, post.replyLimit);
  return {std::move(reply), {}};
}

}  // namespace

Result<HttpReply> httpPost(const HttpPost& post) {
  if (Error err = checkHttpHeaders(post.headers)) return {{}, err};
  // One point in time shared by the steps below: with a limit of 45 seconds, 20 spent before
  // sending leave 25 for the request and the reply.
  const Deadline deadline = std::chrono::steady_clock::now() + post.limit;
  asio::io_context ioc;
  tcp::resolver resolver(ioc);
  const int port = post.port ? post.port : (post.https ? 443 : 80);
  tcp::resolver::results_type endpoints;
  beast::error_code ec;
  endpoints = resolver.resolve(post.host, std::to_string(port), ec);
  if (ec) return {{}, errorf("resolving {}: {}", post.host, ec.message())};
  tcp::socket socket(ioc);
  if (auto err = step(ioc, socket, deadline, [&](auto h) { asio::async_connect(socket, endpoints, h); }))
    return {{}, errorf("connecting: {}", err.message())};
  // Without TLS the socket is both the stream to talk over and the socket to close at the
  // deadline.
  if (!post.https) return exchange(ioc, socket, socket, post, deadline);

  ssl::context ctx(ssl::context::tls_client);
  ctx.set_default_verify_paths(ec);
  // Set before the stream is made, because an SSL object takes its settings from the context when
  // it is created.
  SSL_CTX_set_min_proto_version(ctx.native_handle(), TLS1_2_VERSION);
  ctx.set_verify_mode(ssl::verify_peer);
  // The stream only refers to the socket, so the steps close the same connection that TLS runs on.
  ssl::stream<tcp::socket&> stream(socket, ctx);
  beast::error_code addrErr;
  // Parsing decides how the certificate is matched. A host that parses as an IP address is
  // compared with the certificate's IP entries; any other text is sent as the server name and
  // compared with its host names. Both are set before the handshake, which does the check.
  const auto literal = asio::ip::make_address(post.host, addrErr);
  if (addrErr) {
    SSL_set_tlsext_host_name(stream.native_handle(), post.host.c_str());
    SSL_set1_host(stream.native_handle(), post.host.c_str());
  } else {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(stream.native_handle()), literal.to_string().c_str());
  }
  if (auto err = step(ioc, socket, deadline, [&](auto h) { stream.async_handshake(ssl::stream_base::client, h); }))
    return {{}, errorf("TLS: {}", err.message())};
  return exchange(ioc, socket, stream, post, deadline);
}

}  // namespace twk::platform
#endif

/*
 * Presents asynchronous socket operations as blocking calls: each starts an operation and runs the
 * I/O context until its handler has set a local flag. Handlers write to variables of the waiting
 * call, so a timed-out call must still let its handler finish before it returns. Connecting comes
 * first, then optionally the handshake; once that succeeds, a flag moves reading and writing from
 * the plain socket to the TLS stream. The calls share one context, so they must not overlap on a
 * connection.
 */
#ifndef _WIN32
// TLS through OpenSSL (Boost.Asio's SSL stream); every blocking step runs the
// I/O context only until its deadline and closes the socket when it passes.
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <optional>

#include "common/errorf.h"
#include "platform/mail_connection.h"

namespace twk::platform {

namespace {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// Takes off one enclosing pair: "[x]" gives "x" and "[]" an empty host, while a lone "[" is too
// short and stays as it is.
std::string hostWithoutBrackets(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return std::string(host);
}

class AsioMailConnection final : public MailConnection {
 public:
  AsioMailConnection() : context_(ssl::context::tls_client), stream_(io_, context_) {}

  // Looks up the host and then connects, both against the same deadline, so a slow look-up leaves
  // less time for connecting.
  Error connect(const std::string& host, uint16_t port, Deadline deadline) {
    tcp::resolver resolver(io_);
    error_code resolveError;
    tcp::resolver::results_type endpoints;
    bool resolved = false;
    resolver.async_resolve(host, std::to_string(port), [&](const error_code& ec, tcp::resolver::results_type r) {
      resolveError = ec;
      endpoints = std::move(r);
      resolved = true;
    });
    if (!runUntil(resolved, deadline)) {
      resolver.cancel();
      // The handler refers to the local variables above, so it has to run before they go, even
      // after the cancel.
      finish(resolved);
      return errorf("dial tcp {}:{}: i/o timeout", host, port);
    }
    if (resolveError) return errorf("dial tcp {}:{}: {}", host, port, resolveError.message());
    error_code connectError;
    bool connected = false;
    // Tries the endpoints in turn until one accepts; the error left is that of the last attempt.
    asio::async_connect(stream_.next_layer(), endpoints, [&](const error_code& ec, const tcp::endpoint&) {
      connectError = ec;
      connected = true;
    });
    if (!runUntil(connected, deadline)) {
      abort(connected);
      return errorf("dial tcp {}:{}: i/o timeout", host, port);
    }
    if (connectError) return errorf("dial tcp {}:{}: {}", host, port, connectError.message());
    return {};
  }

  Result<std::string> readSome(Deadline deadline) override {
    // One call returns at most 4096 bytes, and they need not end at a line; the caller joins the
    // pieces.
    std::string buffer(4096, '\0');
    error_code readError;
    size_t n = 0;
    bool done = false;
    // The operation keeps its own copy of the handler, but the captures are references, so each
    // copy reports into these variables.
    const auto handler = [&](const error_code& ec, size_t count) {
      readError = ec;
      n = count;
      done = true;
    };
    if (tls_) {
      stream_.async_read_some(asio::buffer(buffer), handler);
    } else {
      stream_.next_layer().async_read_some(asio::buffer(buffer), handler);
    }
    if (!runUntil(done, deadline)) {
      abort(done);
      return {{}, Error("przekroczono czas oczekiwania na odpowiedź serwera SMTP")};
    }
    if (readError) return {{}, readFailure(readError)};
    buffer.resize(n);
    return {std::move(buffer), {}};
  }

  Error writeAll(std::string_view bytes, Deadline deadline) override {
    error_code writeError;
    bool done = false;
    const auto handler = [&](const error_code& ec, size_t) {
      writeError = ec;
      done = true;
    };
    if (tls_) {
      // Completes only when all the bytes are written or an error occurs. The buffer refers to the
      // caller's bytes without copying them, so they must stay valid until the handler has run.
      asio::async_write(stream_, asio::buffer(bytes.data(), bytes.size()), handler);
    } else {
      asio::async_write(stream_.next_layer(), asio::buffer(bytes.data(), bytes.size()), handler);
    }
    if (!runUntil(done, deadline)) {
      abort(done);
      return Error("przekroczono czas wysyłania do serwera SMTP");
    }
    if (writeError) return errorf("zapis do serwera SMTP: {}", writeError.message());
    return {};
  }

  // Success switches the connection to TLS. A timeout closes the socket, while the other failures
  // leave it open for the caller to close.
  Error startTLS(std::string_view serverName, Deadline deadline) override {
    const std::string name = hostWithoutBrackets(serverName);
    context_.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                         ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    SSL_CTX_set_min_proto_version(context_.native_handle(), TLS1_2_VERSION);
    error_code ec;
    context_.set_default_verify_paths(ec);
    // Without trusted roots no chain could be verified, so the handshake is not even begun.
    if (ec) return errorf("TLS: brak zaufanych certyfikatów systemu: {}", ec.message());
    SSL* ssl = stream_.native_handle();
    // Makes the client handshake fail when the certificate does not verify, instead of merely
    // recording the result.
    SSL_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
    // The certificate must name the host: checked by OpenSSL during the handshake.
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    // A wildcard has to fill a whole label: "*.example.org" may match a host, "m*.example.org"
    // does not.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    (void)asio::ip::make_address(name, ec);
    // The parse only classifies the name. An address is matched against the certificate's IP
    // entries and is not sent as the server name, because that TLS extension carries host names
    // only.
    const bool isAddress = !ec;
    if (isAddress) {
      if (X509_VERIFY_PARAM_set1_ip_asc(param, name.c_str()) != 1) return Error("TLS: nieprawidłowy adres serwera");
    } else {
      if (X509_VERIFY_PARAM_set1_host(param, name.c_str(), name.size()) != 1) {
        return Error("TLS: nieprawidłowa nazwa serwera");
      }
      SSL_set_tlsext_host_name(ssl, name.c_str());
    }
    error_code handshakeError;
    bool done = false;
    stream_.async_handshake(ssl::stream_base::client, [&](const error_code& e) {
      handshakeError = e;
      done = true;
    });
    if (!runUntil(done, deadline)) {
      abort(done);
      return Error("TLS: przekroczono czas uzgadniania połączenia");
    }
    if (handshakeError) {
      // The handshake error alone does not say what was wrong with a certificate; the verify
      // result does. A name mismatch gets its own text, other certificate faults get OpenSSL's,
      // and X509_V_OK means the handshake failed for another reason.
      const long verify = SSL_get_verify_result(ssl);
      if (verify == X509_V_ERR_HOSTNAME_MISMATCH || verify == X509_V_ERR_IP_ADDRESS_MISMATCH) {
        return Error("TLS: certyfikat serwera odrzucony: " + certificateNameMismatchText(name));
      }
      if (verify != X509_V_OK) return errorf("TLS: certyfikat serwera odrzucony: {}", X509_verify_cert_error_string(verify));
      return errorf("TLS: uzgadnianie nieudane: {}", handshakeError.message());
    }
    // Set only after success, since from here on plain bytes would break the TLS session.
    tls_ = true;
    return {};
  }

  void close() override {
    error_code ec;
    // Pending operations on the socket are cancelled, and their handlers still run the next time
    // the context does. An error from closing is dropped.
    stream_.next_layer().close(ec);
  }

 private:
  // Runs the context until done or the deadline; true when done.
  bool runUntil(bool& done, Deadline deadline) {
    // Clears the stopped state that the context enters when an earlier call used up its work.
    io_.restart();
    while (!done) {
      // Zero means that the deadline passed or no work is left. Several handlers may run before
      // the awaited one, as a TLS step can take several reads and writes.
      if (io_.run_one_until(deadline) == 0) break;
    }
    return done;
  }
  // Ends a pending operation that ran out of time: its handler runs with an error.
  void abort(bool& done) {
    // The close has to come first: finish waits without a deadline, and an operation still open
    // could wait for the peer indefinitely.
    close();
    finish(done);
  }
  void finish(bool& done) {
    io_.restart();
    while (!done && io_.run_one() != 0) {
    }
  }
  Error readFailure(const error_code& ec) {
    // A plain peer ends with eof; a TLS peer that drops the connection without its closing message
    // gives stream_truncated. Both are reported as the server closing the connection.
    if (ec == asio::error::eof || ec == ssl::error::stream_truncated) {
      return Error("serwer SMTP zamknął połączenie");
    }
    return errorf("odczyt z serwera SMTP: {}", ec.message());
  }

  // The order matters: the stream is built from the context and the TLS settings, so they are
  // declared before it and destroyed after it.
  asio::io_context io_;
  ssl::context context_;
  ssl::stream<tcp::socket> stream_;
  bool tls_ = false;
};

}  // namespace

Result<std::unique_ptr<MailConnection>> connectMailServer(std::string_view host, uint16_t port, bool implicitTLS,
                                                          Deadline deadline) {
  auto connection = std::make_unique<AsioMailConnection>();
  // The bare form serves both the look-up and the certificate check, which take an address without
  // brackets.
  const std::string bare = hostWithoutBrackets(host);
  if (Error err = connection->connect(bare, port, deadline)) return {{}, err};
  if (implicitTLS) {
    if (Error err = connection->startTLS(bare, deadline)) {
      connection->close();
      return {{}, err};
    }
  }
  return {std::move(connection), {}};
}

}  // namespace twk::platform
#endif

// Winsock with SChannel. SChannel is told to leave the certificate alone and
// the program checks it itself: the chain against the trusted roots, then the
// SSL policy with the server name (the system does not always do it).
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

#include <algorithm>
#include <vector>

#include "common/errorf.h"
#include "platform/mail_connection.h"
#include "platform/win32/system_library.h"
#include "platform/win32/wide.h"

namespace twk::platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The most one recv takes; longer data arrives over several calls.
constexpr size_t kReadChunk = 16 * 1024;

// SChannel's function table, fetched on first use and kept. A failed lookup is kept too, as null,
// and is not tried again; startTLS tests for it before the TLS methods use the table.
const SecurityFunctionTableW* sspi() {
  using Init = PSecurityFunctionTableW(WINAPI*)();
  static const SecurityFunctionTableW* table = [] {
    const auto init = systemProc<Init>(L"secur32.dll", "InitSecurityInterfaceW");
    return init ? init() : nullptr;
  }();
  return table;
}

// The crypt32 calls that verifyServer needs. A pointer stays null when its lookup fails.
struct CertCalls {
  decltype(&CertGetCertificateChain) getChain = nullptr;
  decltype(&CertVerifyCertificateChainPolicy) verifyPolicy = nullptr;
  decltype(&CertFreeCertificateChain) freeChain = nullptr;
  decltype(&CertFreeCertificateContext) freeContext = nullptr;
};

const CertCalls& certCalls() {
  static const CertCalls calls = [] {
    CertCalls c;
    c.getChain = systemProc<decltype(c.getChain)>(L"crypt32.dll", "CertGetCertificateChain");
    c.verifyPolicy = systemProc<decltype(c.verifyPolicy)>(L"crypt32.dll", "CertVerifyCertificateChainPolicy");
    c.freeChain = systemProc<decltype(c.freeChain)>(L"crypt32.dll", "CertFreeCertificateChain");
    c.freeContext = systemProc<decltype(c.freeContext)>(L"crypt32.dll", "CertFreeCertificateContext");
    return c;
  }();
  return calls;
}

// Starts Winsock once for the process, whichever thread comes first; later calls return the first
// outcome, even a failure.
bool winsockReady() {
  static const bool ok = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ok;
}

std::string socketError(int code) { return systemErrorText(static_cast<DWORD>(code)); }

// The status is negative for errors, so it is cast to unsigned to print as the usual code, such as
// 0x80090308.
std::string securityError(SECURITY_STATUS status) {
  return systemErrorText(static_cast<DWORD>(status)) + fmt::format(" (0x{:08X})", static_cast<uint32_t>(status));
}

// Milliseconds left until the deadline, at least 0.
long millisLeft(Deadline deadline) {
  // The upper bound of one day, 86400000 ms, keeps a very distant deadline within a 32-bit long.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return static_cast<long>(std::clamp<int64_t>(left, 0, 24 * 3600 * 1000));
}

// Waits until the socket can be read (or written); false when the deadline passed.
bool waitSocket(SOCKET s, bool forWrite, Deadline deadline) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  const long ms = millisLeft(deadline);
  // Splits milliseconds into seconds and microseconds: 2500 becomes 2 and 500000. A passed
  // deadline gives 0 and 0, which makes select poll once without waiting.
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  fd_set except;
  FD_ZERO(&except);
  // Winsock reports a failed non-blocking connect in the exception set, not the write set. Without
  // it a refused connection would look like a timeout. True therefore means that something
  // happened, not that it went well; the caller's next socket call tells which.
  FD_SET(s, &except);
  const int n = select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, &except, &tv);
  return n > 0;
}

// A mail connection that starts as plain TCP and can switch to TLS once. It owns the socket and
// the SChannel handles. Until startTLS has fully succeeded, tls_ is false and reads and writes
// pass bytes unchanged; afterwards they go through decrypt and EncryptMessage. Deadlines are
// points in time, so the waits within one call share the same limit.
class SChannelConnection final : public MailConnection {
 public:
  explicit SChannelConnection(SOCKET s) : socket_(s) {}
  ~SChannelConnection() override {
    close();
    if (const auto* f = sspi()) {
      // The flags tell which handles were really created; a startTLS that failed halfway may leave
      // credentials without a context.
      if (haveContext_) f->DeleteSecurityContext(&context_);
      if (haveCredentials_) f->FreeCredentialsHandle(&credentials_);
    }
  }

  Result<std::string> readSome(Deadline deadline) override {
    if (!tls_) {
      auto [bytes, err] = receive(deadline);
      return {std::move(bytes), err};
    }
    while (true) {
      // Bytes already held are tried before the socket: one recv may bring several records, and
      // waiting for more could time out with a whole answer in hand.
      if (!encrypted_.empty()) {
        std::string plain;
        const SECURITY_STATUS st = decrypt(plain);
        if (st == SEC_E_OK && !plain.empty()) return {std::move(plain), {}};
        // The server ended the TLS session with its closing message, which is reported like a
        // closed socket.
        if (st == SEC_I_CONTEXT_EXPIRED) return {{}, Error("serwer SMTP zamknął połączenie")};
        if (st != SEC_E_OK && st != SEC_E_INCOMPLETE_MESSAGE) {
          return {{}, Error("TLS: odszyfrowanie nieudane: " + securityError(st))};
        }
        if (st == SEC_E_OK) continue;  // a record without data
      }
      auto [bytes, err] = receive(deadline);
      if (err) return {{}, err};
      // Reached with nothing buffered or with part of a record; the new bytes join the old ones
      // and the record is tried again.
      encrypted_ += bytes;
    }
  }

  Error writeAll(std::string_view bytes, Deadline deadline) override {
    if (!tls_) return sendRaw(bytes, deadline);
    while (!bytes.empty()) {
      // A record holds at most cbMaximumMessage plain bytes. If that is 16384, 40000 bytes go out
      // as 16384, 16384 and 7232.
      const size_t n = std::min<size_t>(bytes.size(), sizes_.cbMaximumMessage);
      std::string record(sizes_.cbHeader + n + sizes_.cbTrailer, '\0');
      // EncryptMessage works in place, so the text is copied between room for the header and room
      // for the trailer, the three lying next to each other in one string.
      std::copy(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n), record.begin() + sizes_.cbHeader);
      SecBuffer buffers[4] = {
          {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
          {static_cast<unsigned long>(n), SECBUFFER_DATA, record.data() + sizes_.cbHeader},
          {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes_.cbHeader + n},
          {0, SECBUFFER_EMPTY, nullptr},
      };
      SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
      const SECURITY_STATUS st = sspi()->EncryptMessage(&context_, 0, &desc, 0);
      if (st != SEC_E_OK) return Error("TLS: szyfrowanie nieudane: " + securityError(st));
      // The trailer may come out shorter than the room kept for it, so the record is cut to the
      // sizes reported back before it is sent.
      record.resize(buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer);
      if (Error err = sendRaw(record, deadline)) return err;
      bytes.remove_prefix(n);
    }
    return {};
  }

  // Order matters here: handshake makes the context, verifyServer judges the certificate in it,
  // and the stream sizes exist only once the context is complete. tls_ is set last, so a failure
  // at an earlier step never leaves the connection marked as encrypted.
  Error startTLS(std::string_view serverName, Deadline deadline) override {
    const auto* f = sspi();
    const CertCalls& cert = certCalls();
    if (!f || !cert.getChain || !cert.verifyPolicy) return Error("TLS: SChannel niedostępny");
    std::string bare(serverName);
    // An IPv6 literal may come in brackets: "[::1]" becomes "::1". The size test also keeps front
    // and back away from an empty string.
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
    std::wstring name = wide(bare);
    SCHANNEL_CRED cred{};
    cred.dwVersion = SCHANNEL_CRED_VERSION;
    cred.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    // Manual validation makes SChannel accept whatever certificate the server shows, so the
    // handshake alone proves nothing about the server. The second flag keeps it from picking a
    // client certificate by itself.
    cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
    TimeStamp expiry;
    SECURITY_STATUS st = f->AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND,
                                                      nullptr, &cred, nullptr, nullptr, &credentials_, &expiry);
    if (st != SEC_E_OK) return Error("TLS: AcquireCredentialsHandle: " + securityError(st));
    haveCredentials_ = true;
    if (Error err = handshake(name, deadline)) return err;
    if (Error err = verifyServer(name, bare)) return err;
    st = f->QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_);
    if (st != SEC_E_OK) return Error("TLS: QueryContextAttributes: " + securityError(st));
    tls_ = true;
    return {};
  }

  // May be called repeatedly: the socket is marked invalid after closing, and later reads and
  // writes then report a closed connection.
  void close() override {
    if (socket_ != INVALID_SOCKET) {
      closesocket(socket_);
      socket_ = INVALID_SOCKET;
    }
  }

 private:
  Result<std::string> receive(Deadline deadline) {
    if (socket_ == INVALID_SOCKET) return {{}, Error("serwer SMTP zamknął połączenie")};
    if (!waitSocket(socket_, false, deadline)) {
      // A timeout gives the connection up for good, since an answer arriving late could be taken
      // for the reply to a later command.
      close();
      return {{}, Error("przekroczono czas oczekiwania na odpowiedź serwera SMTP")};
    }
    std::string buffer(kReadChunk, '\0');
    const int n = recv(socket_, buffer.data(), static_cast<int>(buffer.size()), 0);
    if (n == 0) return {{}, Error("serwer SMTP zamknął połączenie")};
    if (n < 0) return {{}, Error("odczyt z serwera SMTP: " + socketError(WSAGetLastError()))};
    buffer.resize(static_cast<size_t>(n));
    return {std::move(buffer), {}};
  }

  Error sendRaw(std::string_view bytes, Deadline deadline) {
    while (!bytes.empty()) {
      if (socket_ == INVALID_SOCKET) return Error("serwer SMTP zamknął połączenie");
      if (!waitSocket(socket_, true, deadline)) {
        close();
        return Error("przekroczono czas wysyłania do serwera SMTP");
      }
      // send may take fewer bytes than offered, so the loop moves on by what was taken and waits
      // again.
      const int n = send(socket_, bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20)), 0);
      if (n <= 0) return Error("zapis do serwera SMTP: " + socketError(WSAGetLastError()));
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
  }

  Error sendToken(SecBuffer& out, Deadline deadline) {
    Error err;
    if (out.cbBuffer && out.pvBuffer) {
      err = sendRaw(std::string_view(static_cast<const char*>(out.pvBuffer), out.cbBuffer), deadline);
    }
    // SChannel allocated the token because of ISC_REQ_ALLOCATE_MEMORY, so it is freed here whether
    // or not sending worked.
    if (out.pvBuffer) sspi()->FreeContextBuffer(out.pvBuffer);
    out.pvBuffer = nullptr;
    return err;
  }

  // Exchanges tokens with the server until SChannel reports SEC_E_OK. The first round has no
  // context and no input and yields the opening message; later rounds pass the existing context
  // and the bytes received so far. Each round sends its token before waiting for more input, as
  // the server answers only after getting it.
  Error handshake(std::wstring& name, Deadline deadline) {
    const auto* f = sspi();
    const unsigned long flags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                                ISC_REQ_MANUAL_CRED_VALIDATION;
    std::string input;  // handshake bytes received and not yet consumed
    bool first = true;
    while (true) {
      SecBuffer in[2] = {{static_cast<unsigned long>(input.size()), SECBUFFER_TOKEN, input.data()},
                         {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
      SecBuffer out[1] = {{0, SECBUFFER_TOKEN, nullptr}};
      SecBufferDesc outDesc{SECBUFFER_VERSION, 1, out};
      unsigned long attributes = 0;
      TimeStamp expiry;
      const SECURITY_STATUS st = f->InitializeSecurityContextW(
          &credentials_, first ? nullptr : &context_, name.data(), flags, 0, 0, first ? nullptr : &inDesc, 0,
          &context_, &outDesc, &attributes, &expiry);
      // The context exists only after a successful first call; setting the flag earlier would have
      // the destructor delete a handle that was never made.
      if (first && (st == SEC_E_OK || st == SEC_I_CONTINUE_NEEDED)) haveContext_ = true;
      first = false;
      if (st == SEC_E_INCOMPLETE_MESSAGE) {
        auto [more, err] = receive(deadline);
        if (err) return handshakeFailure(err);
        // A partial message was not consumed, so the new bytes are added to it and the same step
        // is repeated.
        input += more;
        continue;
      }
      if (st != SEC_E_OK && st != SEC_I_CONTINUE_NEEDED) {
        if (out[0].pvBuffer) f->FreeContextBuffer(out[0].pvBuffer);
        return Error("TLS: uzgadnianie nieudane: " + securityError(st));
      }
      if (Error err = sendToken(out[0], deadline)) return err;
      // Bytes beyond this handshake message stay for the next step.
      std::string extra;
      // SChannel turns the second input buffer into EXTRA and gives the count of unused bytes at
      // the end. With 1500 bytes of input and 200 extra, the text from offset 1300 is kept.
      if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer <= input.size()) {
        extra = input.substr(input.size() - in[1].cbBuffer);
      }
      input = std::move(extra);
      if (st == SEC_E_OK) {
        encrypted_ = std::move(input);  // application data that came with the last message
        return {};
      }
      // Leftover bytes may already hold the next message, so the socket is read only when none
      // remain.
      if (input.empty()) {
        auto [more, err] = receive(deadline);
        if (err) return handshakeFailure(err);
        input = std::move(more);
      }
    }
  }

  static Error handshakeFailure(const Error& err) {
    // Recognises a timeout by the opening words of the message from receive; the two texts must
    // change together.
    if (err.text().rfind("przekroczono czas", 0) == 0) return Error("TLS: przekroczono czas uzgadniania połączenia");
    return Error("TLS: uzgadnianie nieudane: " + err.text());
  }

  // Builds the certificate chain, looks at its trust errors, then applies the SSL policy with the
  // server name. shownName is used for the message only; name goes to the policy. The certificate
  // context is released on each path out once it has been obtained, the chain on those where it
  // was built.
  Error verifyServer(std::wstring& name, const std::string& shownName) {
    const CertCalls& c = certCalls();
    PCCERT_CONTEXT cert = nullptr;
    SECURITY_STATUS st = sspi()->QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &cert);
    if (st != SEC_E_OK || cert == nullptr) return Error("TLS: serwer nie przedstawił certyfikatu");
    LPSTR usage[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = usage;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    Error result;
    // Success here means only that a chain was built. Whether it can be trusted stands in its
    // TrustStatus, read in the next branch.
    if (!c.getChain(nullptr, cert, nullptr, cert->hCertStore, &para, 0, nullptr, &chain)) {
      result = Error("TLS: certyfikat serwera odrzucony: " + systemErrorText(GetLastError()));
    } else if (const DWORD trust = chainTrustErrors(chain)) {
      // Checked here too: wine's SSL policy lets a chain to an unknown issuer pass.
      result = Error("TLS: certyfikat serwera odrzucony: " + chainTrustText(trust));
      c.freeChain(chain);
    } else {
      SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
      ssl.cbSize = sizeof ssl;
      ssl.dwAuthType = AUTHTYPE_SERVER;
      ssl.pwszServerName = name.data();
      CERT_CHAIN_POLICY_PARA policy{};
      policy.cbSize = sizeof policy;
      policy.pvExtraPolicyPara = &ssl;
      CERT_CHAIN_POLICY_STATUS status{};
      status.cbSize = sizeof status;
      // The return value says whether the policy could be checked; the verdict itself is in
      // status.dwError, so both are tested.
      if (!c.verifyPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status)) {
        result = Error("TLS: certyfikat serwera odrzucony: " + systemErrorText(GetLastError()));
      } else if (status.dwError != 0) {
        result = Error("TLS: certyfikat serwera odrzucony: " + policyErrorText(status.dwError, shownName));
      }
      c.freeChain(chain);
    }
    c.freeContext(cert);
    return result;
  }

  // The chain's trust errors, leaving out revocation, which is not asked for.
  static DWORD chainTrustErrors(PCCERT_CHAIN_CONTEXT chain) {
    return chain->TrustStatus.dwErrorStatus & ~(CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION);
  }

  static std::string chainTrustText(DWORD errors) {
    // Several bits can be set at once and the first match names the cause: a partial chain that
    // has also expired is reported as an unknown issuer. Unlisted bits end up in the hexadecimal
    // text.
    if (errors & CERT_TRUST_IS_PARTIAL_CHAIN) return "nieznany wystawca certyfikatu (łańcuch niepełny)";
    if (errors & CERT_TRUST_IS_UNTRUSTED_ROOT) return "niezaufany certyfikat główny";
    if (errors & CERT_TRUST_IS_NOT_TIME_VALID) return "certyfikat wygasł lub nie jest jeszcze ważny";
    if (errors & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) return "certyfikat nie służy do uwierzytelniania serwera";
    return fmt::format("łańcuch certyfikatów nieważny (0x{:08X})", static_cast<uint32_t>(errors));
  }

  // The SSL policy's verdict; the system has no text for a name that does not match.
  static std::string policyErrorText(DWORD error, const std::string& serverName) {
    if (error == static_cast<DWORD>(CERT_E_CN_NO_MATCH)) return certificateNameMismatchText(serverName);
    return systemErrorText(error);
  }

  // Decrypts one record from encrypted_; the plain bytes go to plain.
  SECURITY_STATUS decrypt(std::string& plain) {
    // DecryptMessage wants four buffers, the first with the input; it decrypts in place and
    // relabels them as header, data, trailer and extra.
    SecBuffer buffers[4] = {{static_cast<unsigned long>(encrypted_.size()), SECBUFFER_DATA, encrypted_.data()},
                            {0, SECBUFFER_EMPTY, nullptr},
                            {0, SECBUFFER_EMPTY, nullptr},
                            {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
    const SECURITY_STATUS st = sspi()->DecryptMessage(&context_, &desc, 0, nullptr);
    // On an incomplete record encrypted_ stays as it was, so readSome can add to it and try again.
    if (st != SEC_E_OK) return st;
    std::string extra;
    for (const SecBuffer& b : buffers) {
      if (b.BufferType == SECBUFFER_DATA && b.pvBuffer) plain.append(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
      if (b.BufferType == SECBUFFER_EXTRA && b.pvBuffer) extra.assign(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
    }
    // Both plain and extra are copies by now. The buffers point into encrypted_, so replacing it
    // any earlier would leave them dangling.
    encrypted_ = std::move(extra);
    return SEC_E_OK;
  }

  SOCKET socket_;
  CredHandle credentials_{};
  CtxtHandle context_{};
  bool haveCredentials_ = false;
  bool haveContext_ = false;
  bool tls_ = false;
  SecPkgContext_StreamSizes sizes_{};
  std::string encrypted_;  // received TLS bytes not yet decrypted
};

// A TCP connection to one of the host's addresses within the deadline.
Result<SOCKET> connectTCP(const std::string& host, uint16_t port, Deadline deadline) {
  if (!winsockReady()) return {INVALID_SOCKET, Error("WSAStartup nieudane")};
  addrinfoW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfoW* list = nullptr;
  const std::wstring service = std::to_wstring(port);
  if (const int rc = GetAddrInfoW(wide(host).c_str(), service.c_str(), &hints, &list); rc != 0) {
    return {INVALID_SOCKET, errorf("dial tcp {}:{}: {}", host, port, socketError(rc))};
  }
  // Reported when the list yields no address that a socket could be opened for; otherwise the last
  // failure replaces it.
  std::string lastError = "brak adresu";
  SOCKET found = INVALID_SOCKET;
  for (addrinfoW* a = list; a && found == INVALID_SOCKET; a = a->ai_next) {
    SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (s == INVALID_SOCKET) continue;
    u_long nonBlocking = 1;
    // Non-blocking mode lets the deadline bound the connect, which then normally returns
    // WSAEWOULDBLOCK while still under way. The socket stays in this mode, so later reads and
    // writes wait through waitSocket.
    ioctlsocket(s, FIONBIO, &nonBlocking);
    if (::connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0 && WSAGetLastError() != WSAEWOULDBLOCK) {
      lastError = socketError(WSAGetLastError());
      closesocket(s);
      continue;
    }
    if (!waitSocket(s, true, deadline)) {
      lastError = "i/o timeout";
      closesocket(s);
      // The addresses share one deadline, so after a timeout no time is left for the next one; a
      // refused address moves on instead.
      break;
    }
    int soError = 0;
    int len = sizeof soError;
    // The wait ends for success and failure alike; SO_ERROR tells them apart, with 0 meaning
    // connected.
    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &len);
    if (soError != 0) {
      lastError = socketError(soError);
      closesocket(s);
      continue;
    }
    found = s;
  }
  FreeAddrInfoW(list);
  if (found == INVALID_SOCKET) return {INVALID_SOCKET, errorf("dial tcp {}:{}: {}", host, port, lastError)};
  return {found, {}};
}

}  // namespace

// Connects and, for implicitTLS, completes TLS before returning, so the caller gets no connection
// whose certificate was refused. Otherwise the connection comes back plain and the caller may run
// startTLS on it later.
Result<std::unique_ptr<MailConnection>> connectMailServer(std::string_view host, uint16_t port, bool implicitTLS,
                                                          Deadline deadline) {
  std::string bare(host);
  if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
  auto [s, err] = connectTCP(bare, port, deadline);
  if (err) return {{}, err};
  // The connection owns the socket from here on; if TLS fails below, its destructor closes it.
  auto connection = std::make_unique<SChannelConnection>(s);
  if (implicitTLS) {
    if (Error tlsError = connection->startTLS(bare, deadline)) return {{}, tlsError};
  }
  return {std::move(connection), {}};
}

}  // namespace twk::platform

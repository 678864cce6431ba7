#include "platform/mail_connection.h"

namespace twk::platform {

// The Windows TLS road is not built yet: every mail fails on its port.
Result<std::unique_ptr<MailConnection>> connectMailServer(std::string_view host, uint16_t port, bool, Deadline) {
  return {{}, Error("TLS niedostępny w tej wersji programu (" + std::string(host) + ":" + std::to_string(port) + ")")};
}

}  // namespace twk::platform

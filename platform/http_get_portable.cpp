// The native build downloads nothing: packages are fetched by the Windows
// program only.
#ifndef _WIN32
#include "platform/http_get.h"

namespace twk::platform {

Result<HttpGetReply> httpGet(const HttpGet&) { return {{}, Error("pobieranie jest dostępne tylko w systemie Windows")}; }

}  // namespace twk::platform
#endif

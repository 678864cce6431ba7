/*
 * Fills a buffer from getrandom, calling it until every byte is there.
 */
#ifndef _WIN32
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "platform/secure_random.h"

namespace twk::platform {

Error secureRandom(std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    // One call may give fewer bytes than asked for, so the next goes on at done.
    const ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      // A signal broke in before any byte came: ask again.
      if (errno == EINTR) continue;
      return Error(std::string("getrandom: ") + std::strerror(errno));
    }
    done += static_cast<size_t>(n);
  }
  return {};
}

}  // namespace twk::platform
#endif

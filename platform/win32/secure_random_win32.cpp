/*
 * Fills a buffer from the system's random generator, looked up once by name; on an error the
 * buffer may be partly filled and must not be used.
 */
#include "platform/secure_random.h"
#include "platform/win32/system_library.h"

namespace twk::platform {

namespace {

using GenRandom = LONG(WINAPI*)(void* algorithm, PUCHAR buffer, ULONG size, ULONG flags);
constexpr ULONG kUseSystemPreferredRng = 0x00000002;  // BCRYPT_USE_SYSTEM_PREFERRED_RNG

}  // namespace

Error secureRandom(std::span<uint8_t> out) {
  static const auto gen = systemProc<GenRandom>(L"bcrypt.dll", "BCryptGenRandom");
  if (gen == nullptr) return Error("BCryptGenRandom: niedostępne");
  size_t done = 0;
  while (done < out.size()) {
    // The call takes a 32 bit size, so long buffers go in steps of 1 MiB: 2.5 MiB takes three
    // calls, an empty one none.
    const ULONG chunk = static_cast<ULONG>(std::min<size_t>(out.size() - done, 1u << 20));
    const LONG status = gen(nullptr, out.data() + done, chunk, kUseSystemPreferredRng);
    if (status != 0) return Error("BCryptGenRandom: kod " + std::to_string(static_cast<unsigned long>(status)));
    done += chunk;
  }
  return {};
}

}  // namespace twk::platform

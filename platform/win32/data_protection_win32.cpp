#include "platform/data_protection.h"

#include <cstring>

#include "platform/win32/system_library.h"
#include "platform/win32/wide.h"

namespace twk::platform {

namespace {

struct DataBlob {  // DATA_BLOB
  DWORD cbData;
  BYTE* pbData;
};
using Call = BOOL(WINAPI*)(DataBlob*, void*, DataBlob*, void*, void*, DWORD, DataBlob*);
constexpr DWORD kUIForbidden = 0x1;  // CRYPTPROTECT_UI_FORBIDDEN

// Copies the system's buffer out, wipes and frees it.
std::vector<uint8_t> takeBlob(DataBlob& out) {
  std::vector<uint8_t> bytes(out.pbData, out.pbData + out.cbData);
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return bytes;
}

Result<std::vector<uint8_t>> run(const char* name, std::span<const uint8_t> input) {
  const auto call = systemProc<Call>(L"crypt32.dll", name);
  if (call == nullptr) return {{}, Error(std::string(name) + ": niedostępne")};
  DataBlob in{static_cast<DWORD>(input.size()), const_cast<BYTE*>(input.data())};
  DataBlob out{0, nullptr};
  if (!call(&in, nullptr, nullptr, nullptr, nullptr, kUIForbidden, &out)) {
    return {{}, Error(std::string(name) + ": " + systemErrorText(GetLastError()))};
  }
  return {takeBlob(out), {}};
}

}  // namespace

Result<std::vector<uint8_t>> protectForCurrentUser(std::span<const uint8_t> plain) {
  if (plain.empty()) return {{}, Error("empty SMTP password")};
  return run("CryptProtectData", plain);
}

Result<std::vector<uint8_t>> unprotectForCurrentUser(std::span<const uint8_t> protectedBytes) {
  if (protectedBytes.empty()) return {{}, Error("empty encrypted SMTP password")};
  return run("CryptUnprotectData", protectedBytes);
}

}  // namespace twk::platform

/*
 * Encrypts and decrypts secrets with the Windows data protection calls of crypt32.dll, looked up
 * by name at run time. The public functions turn away empty input with their own message, choose
 * the flags and pass the bytes to run. That makes the call and has takeBlob move the system's
 * result into a vector. A failed lookup or call comes back as the Error half of the Result, beside
 * an empty vector.
 */
#include "platform/data_protection.h"

#include <cstring>

#include "platform/win32/system_library.h"
#include "platform/win32/wide.h"

namespace twk::platform {

namespace {

// The call reads and fills this directly, so field order and types must stay those of DATA_BLOB.
struct DataBlob {  // DATA_BLOB
  DWORD cbData;
  BYTE* pbData;
};
using Call = BOOL(WINAPI*)(DataBlob*, void*, DataBlob*, void*, void*, DWORD, DataBlob*);
constexpr DWORD kUIForbidden = 0x1;   // CRYPTPROTECT_UI_FORBIDDEN
// Ties the protection to the machine instead of the user's logon: other accounts on the same
// computer can then decrypt the bytes.
constexpr DWORD kLocalMachine = 0x4;  // CRYPTPROTECT_LOCAL_MACHINE

// Copies the system's buffer out, wipes and frees it.
std::vector<uint8_t> takeBlob(DataBlob& out) {
  // The copy has to come first: the wipe leaves zeros in the system's buffer and LocalFree takes
  // it away.
  std::vector<uint8_t> bytes(out.pbData, out.pbData + out.cbData);
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return bytes;
}

Result<std::vector<uint8_t>> run(const char* name, std::span<const uint8_t> input, DWORD flags) {
  const auto call = systemProc<Call>(L"crypt32.dll", name);
  if (call == nullptr) return {{}, Error(std::string(name) + ": niedostępne")};
  DataBlob in{static_cast<DWORD>(input.size()), const_cast<BYTE*>(input.data())};
  DataBlob out{0, nullptr};
  if (!call(&in, nullptr, nullptr, nullptr, nullptr, flags, &out)) {
    return {{}, Error(std::string(name) + ": " + systemErrorText(GetLastError()))};
  }
  return {takeBlob(out), {}};
}

}  // namespace

Result<std::vector<uint8_t>> protectForCurrentUser(std::span<const uint8_t> plain) {
  if (plain.empty()) return {{}, Error("empty SMTP password")};
  return run("CryptProtectData", plain, kUIForbidden);
}

Result<std::vector<uint8_t>> unprotectForCurrentUser(std::span<const uint8_t> protectedBytes) {
  if (protectedBytes.empty()) return {{}, Error("empty encrypted SMTP password")};
  return run("CryptUnprotectData", protectedBytes, kUIForbidden);
}

Result<std::vector<uint8_t>> protectForMachine(std::span<const uint8_t> plain) {
  if (plain.empty()) return {{}, Error("empty secret")};
  return run("CryptProtectData", plain, kUIForbidden | kLocalMachine);
}

// The scope travels inside the protected bytes: the call is the same for both.
Result<std::vector<uint8_t>> unprotectForMachine(std::span<const uint8_t> protectedBytes) {
  if (protectedBytes.empty()) return {{}, Error("empty protected secret")};
  return run("CryptUnprotectData", protectedBytes, kUIForbidden);
}

}  // namespace twk::platform

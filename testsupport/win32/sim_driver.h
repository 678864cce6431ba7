#pragma once
// Windows tests: the simulated pass-thru drivers built beside the test
// programs, loaded by full path as the program loads a maker's driver, and
// registered in the registry of the test prefix as an installed driver is.
#include <windows.h>

#include <map>
#include <string>

namespace twk::testing {

// twk_passthru_sim.dll (or a variant: twk_passthru_sim_no_filter.dll,
// twk_passthru_sim_no_write.dll) beside the running test program.
std::wstring simDriverPath(const std::wstring& file = L"twk_passthru_sim.dll");

// A copy of a driver library in a fresh folder of its own, with an optional
// scenario file beside it ("<name>.json"): a library whose first call has not
// happened yet, whatever other tests of the process did. Removed at the end.
class DriverCopy {
 public:
  DriverCopy(const std::wstring& source, const std::wstring& name, const std::string& scenarioJSON = "");
  ~DriverCopy();
  DriverCopy(const DriverCopy&) = delete;
  DriverCopy& operator=(const DriverCopy&) = delete;
  const std::wstring& path() const { return path_; }
  bool ok() const { return ok_; }

 private:
  std::wstring folder_;
  std::wstring path_;
  bool ok_ = false;
};

// A driver library loaded by full path (LoadLibraryExW with
// LOAD_WITH_ALTERED_SEARCH_PATH, as the program does); freed at the end.
class DriverLibrary {
 public:
  explicit DriverLibrary(const std::wstring& path);
  ~DriverLibrary();
  DriverLibrary(const DriverLibrary&) = delete;
  DriverLibrary& operator=(const DriverLibrary&) = delete;

  bool loaded() const { return module_ != nullptr; }
  DWORD loadError() const { return error_; }
  void* find(const char* name) const;
  template <class Fn>
  Fn get(const char* name) const {
    return reinterpret_cast<Fn>(find(name));
  }
  // The driver's log (TwkSimReadLog) as it stands; empty when the library has none.
  std::string log() const;

 private:
  HMODULE module_ = nullptr;
  DWORD error_ = 0;
};

enum class RegistryView { Bits64, Bits32 };

// HKEY_LOCAL_MACHINE\<root>\<key> with string values (e.g. "Name", "Vendor",
// "FunctionLibrary"), written in one registry view; the key is deleted at the
// end. Use a key name of the test's own: parallel tests share the prefix.
class ScopedPassThruRegistration {
 public:
  ScopedPassThruRegistration(std::wstring key, const std::map<std::wstring, std::wstring>& values,
                             RegistryView view = RegistryView::Bits64,
                             std::wstring root = L"SOFTWARE\\PassThruSupport.04.04");
  ~ScopedPassThruRegistration();
  ScopedPassThruRegistration(const ScopedPassThruRegistration&) = delete;
  ScopedPassThruRegistration& operator=(const ScopedPassThruRegistration&) = delete;
  // ERROR_SUCCESS when every value was written.
  LONG status() const { return status_; }

 private:
  std::wstring root_, key_;
  REGSAM view_;
  LONG status_ = ERROR_SUCCESS;
};

REGSAM registryViewFlag(RegistryView view);
// A string value as stored, or none when it cannot be read (for checking the fixture).
bool readRegistryString(const std::wstring& keyPath, const wchar_t* value, RegistryView view, std::wstring& out);

}  // namespace twk::testing

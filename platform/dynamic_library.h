#pragma once
// Libraries loaded at run time by full path (the pass-thru drivers). A library
// is loaded on the first look-up of a procedure and stays loaded for the life
// of the process.
#include <map>
#include <memory>
#include <string>

#include "common/error.h"

namespace twk::platform {

class DynamicLibrary {
 public:
  virtual ~DynamicLibrary() = default;
  // The address of the exported procedure; the first call loads the library,
  // and a library that cannot be loaded fails every look-up with the loader's text.
  virtual Result<void*> procedure(const std::string& name) = 0;
};

// A library at this path, not loaded yet.
std::shared_ptr<DynamicLibrary> openDynamicLibrary(const std::string& path);

// Tests: procedures served from this process for a path, in place of loading
// a file (on every platform). An empty map forgets the path again.
void registerInProcessLibrary(const std::string& path, std::map<std::string, void*> procedures);

}  // namespace twk::platform

#include "platform/known_folders.h"

#include <atomic>

namespace twk::platform {

std::filesystem::path systemDocumentsFolder();  // per platform

namespace {
std::atomic<FolderLookup> installed{nullptr};
}  // namespace

std::filesystem::path documentsFolder() {
  const FolderLookup lookup = installed.load();
  return lookup ? lookup() : systemDocumentsFolder();
}

void installDocumentsFolderLookup(FolderLookup lookup) { installed.store(lookup); }

}  // namespace twk::platform

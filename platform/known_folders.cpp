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

FolderLookup installDocumentsFolderLookup(FolderLookup lookup) { return installed.exchange(lookup); }

}  // namespace twk::platform

/*
 * Answers through a replaceable function pointer, falling back to the system's lookup while it is
 * null.
 */
#include "platform/known_folders.h"

#include <atomic>

namespace twk::platform {

std::filesystem::path systemDocumentsFolder();  // per platform

namespace {
std::atomic<FolderLookup> installedFolderLookup{nullptr};
}  // namespace

std::filesystem::path documentsFolder() {
  // Loaded once, so that the test and the call use the same pointer.
  const FolderLookup lookup = installedFolderLookup.load();
  return lookup ? lookup() : systemDocumentsFolder();
}

FolderLookup installDocumentsFolderLookup(FolderLookup lookup) { return installedFolderLookup.exchange(lookup); }

}  // namespace twk::platform

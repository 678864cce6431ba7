#pragma once
// Folders the system keeps for the user.
#include <filesystem>

namespace twk::platform {

// The user's Documents folder as the system names it; empty when unknown.
std::filesystem::path documentsFolder();

// Tests answer the lookup themselves (nullptr puts the system's back); the
// lookup in force before, to put back afterwards.
using FolderLookup = std::filesystem::path (*)();
FolderLookup installDocumentsFolderLookup(FolderLookup lookup);

}  // namespace twk::platform

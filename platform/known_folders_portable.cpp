// Systems without known folders: the caller falls back to the home folder.
#ifndef _WIN32
#include "platform/known_folders.h"

namespace twk::platform {

std::filesystem::path systemDocumentsFolder() { return {}; }

}  // namespace twk::platform
#endif

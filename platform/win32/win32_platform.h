#pragma once
// Windows only: installs the real window system for the running process.
namespace twk::platform {

void installWin32Platform();

}  // namespace twk::platform

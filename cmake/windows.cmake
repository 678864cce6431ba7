# Windows-only targets: the program itself. Libraries that are not KnownDLLs
# (comctl32, uxtheme, crypt32, bcrypt, winhttp) are bound at run time from
# System32, so only these are imported at link time.
target_link_libraries(twk_platform PUBLIC kernel32 user32 gdi32 advapi32 shell32 ws2_32)

add_executable(TarnwickDiagnostics WIN32 app/main.cpp)
target_link_libraries(TarnwickDiagnostics PRIVATE twk_core)

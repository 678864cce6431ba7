# Windows-only targets: the program itself. Libraries that are not KnownDLLs
# (comctl32, uxtheme, crypt32, bcrypt, winhttp) are bound at run time from
# System32, so only these are imported at link time.
target_link_libraries(twk_platform PUBLIC kernel32 user32 gdi32 advapi32 shell32 ws2_32 mswsock)

enable_language(RC)
add_executable(TarnwickDiagnostics WIN32 app/main.cpp app/resources/TarnwickDiagnostics.rc)
target_link_libraries(TarnwickDiagnostics PRIVATE twk_core)

# The simulated pass-thru driver (a test tool, never shipped): the full
# library, and two that each lack one function for the tests of such a driver.
# Exports are undecorated stdcall names, as the makers' drivers have them.
function(twk_sim_driver name)
  add_library(${name} SHARED sim/passthru_dll/passthru_dll.cpp)
  target_link_libraries(${name} PRIVATE twk_sim)
  target_compile_definitions(${name} PRIVATE ${ARGN})
  target_link_options(${name} PRIVATE -Wl,--kill-at)
  set_target_properties(${name} PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
endfunction()
twk_sim_driver(twk_passthru_sim)
twk_sim_driver(twk_passthru_sim_no_filter TWK_SIM_WITHOUT_START_MSG_FILTER)
twk_sim_driver(twk_passthru_sim_no_write TWK_SIM_WITHOUT_WRITE_MSGS)

# Test programs that load the simulated drivers, or start the real window with
# its USB query, find them built beside themselves.
function(_twk_tests_need_sim_drivers)
  foreach(_t twk_sim_tests twk_link_tests twk_online_tests twk_app_tests twk_tesla_tests twk_vehicle_tests)
    if(TARGET ${_t})
      add_dependencies(${_t} twk_passthru_sim twk_passthru_sim_no_filter twk_passthru_sim_no_write)
      if(TARGET twk_standin_powershell)
        add_dependencies(${_t} twk_standin_powershell)
      endif()
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL _twk_tests_need_sim_drivers)

# Boost.Asio's sockets on Windows (the online transports, the simulated Wi-Fi OBD device).
target_link_libraries(twk_online PUBLIC ws2_32 mswsock)
target_link_libraries(twk_sim PUBLIC ws2_32 mswsock)

# The window's answer times under wine (scripts/bench): the built program
# against the simulated Model 3/Y, walked through its commands.
if(TWK_TESTS)
  add_executable(twk_window_bench app/bench/win32/window_walk.cpp)
  target_link_libraries(twk_window_bench PRIVATE twk_core twk_sim twk_testsupport)
  target_compile_definitions(twk_window_bench PRIVATE TWK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(twk_window_bench TarnwickDiagnostics twk_passthru_sim twk_standin_powershell)
  if(TARGET twk_chromium_bridge)
    add_dependencies(twk_window_bench twk_chromium_bridge)
  endif()
endif()

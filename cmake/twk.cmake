# Build helpers shared by every folder of the tree.
#
# Layout rule: <dir>/*.cpp is portable code, <dir>/win32/*.cpp is Windows-only,
# <dir>/tests/*.cpp are GoogleTest cases (tests/win32/ Windows-only),
# <dir>/bench/*.cpp are Google Benchmark cases. Files are picked up by glob so
# that adding a file touches no CMakeLists.

# --- third-party headers -----------------------------------------------------
# nlohmann-json, fmt (header-only), Boost (Asio, Beast). The mingw compilers must
# never see /usr/include, so they get a folder of links to these libraries only.
add_library(twk_thirdparty INTERFACE)
target_compile_definitions(twk_thirdparty INTERFACE FMT_HEADER_ONLY)
if(CMAKE_CROSSCOMPILING)
  set(_tp "${CMAKE_BINARY_DIR}/thirdparty-include")
  file(MAKE_DIRECTORY "${_tp}")
  foreach(_h nlohmann fmt boost asio asio.hpp)
    if(EXISTS "/usr/include/${_h}" AND NOT EXISTS "${_tp}/${_h}")
      file(CREATE_LINK "/usr/include/${_h}" "${_tp}/${_h}" SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(twk_thirdparty SYSTEM INTERFACE "${_tp}")
endif()

# --- warnings and sanitizers --------------------------------------------------
add_library(twk_options INTERFACE)
target_compile_options(twk_options INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
# In a batch every file but the batch's own counts as a header to gcc, which
# then warns of a class of one file holding a type of that file's anonymous
# namespace: nothing a file compiled alone would be warned of.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(twk_options INTERFACE -Wno-subobject-linkage)
endif()
if(TWK_WERROR)
  target_compile_options(twk_options INTERFACE -Werror)
endif()
target_include_directories(twk_options INTERFACE "${PROJECT_SOURCE_DIR}")
# The built-in pictures are taken into the program from here.
target_compile_definitions(twk_options INTERFACE TWK_BUILTIN_DIR="${PROJECT_SOURCE_DIR}/services/builtin")
if(WIN32)
  target_compile_definitions(twk_options INTERFACE
    UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
endif()
if(TWK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# gold links the test programs in half the time of the default linker (with
# gcc: clang's sanitizer runtime makes it warn on every link).
if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_link_options(-fuse-ld=gold)
endif()
find_package(Threads REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# --- layers -------------------------------------------------------------------
# Every build first checks that each folder includes only headers of the
# libraries it declares and that no circle exists; every library waits for it.
# The batched builds also need each file-local function name once per library.
add_custom_target(twk_check_layers ALL
  COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/scripts/check-layers" --quiet
  COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/scripts/check-unity" --quiet
  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
  COMMENT "Checking the layers and the file-local names"
  VERBATIM)

# --- GoogleTest from its Debian sources, built with this tree's flags ---------
if(TWK_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  include(GoogleTest)
endif()

function(_twk_glob out)
  set(_files)
  foreach(_pattern IN LISTS ARGN)
    file(GLOB _found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${_pattern}")
    list(APPEND _files ${_found})
  endforeach()
  set(${out} ${_files} PARENT_SCOPE)
endfunction()

# twk_library(name DIRS dir... DEPS target...)
function(twk_library name)
  cmake_parse_arguments(A "" "" "DIRS;DEPS" ${ARGN})
  set(_patterns)
  foreach(_d IN LISTS A_DIRS)
    list(APPEND _patterns "${_d}/*.cpp")
    if(WIN32)
      list(APPEND _patterns "${_d}/win32/*.cpp")
    endif()
  endforeach()
  _twk_glob(_src ${_patterns})
  list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
  if(NOT _src)
    set(_src "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  add_library(${name} STATIC ${_src})
  target_link_libraries(${name} PUBLIC twk_options twk_thirdparty Threads::Threads ${A_DEPS})
  add_dependencies(${name} twk_check_layers)
endfunction()

# twk_tests(name DIRS dir...): one GoogleTest program per folder, linked with
# everything, so a test can drive the whole program through its interfaces.
function(twk_tests name)
  cmake_parse_arguments(A "" "" "DIRS" ${ARGN})
  set(_patterns)
  foreach(_d IN LISTS A_DIRS)
    list(APPEND _patterns "${_d}/tests/*.cpp")
    if(WIN32)
      list(APPEND _patterns "${_d}/tests/win32/*.cpp")
    endif()
  endforeach()
  _twk_glob(_src ${_patterns})
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE twk_core twk_sim twk_testsupport GTest::gmock GTest::gtest_main)
  # Tests find their data files beside the sources and the built tools beside themselves.
  target_compile_definitions(${name} PRIVATE TWK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # One CTest test per program: all its cases in one process, as a developer
  # runs the program, each result into test-results/ for scripts/test (a
  # shuffled run sets GTEST_SHUFFLE and GTEST_RANDOM_SEED in the environment).
  # Relative to the program's folder: under wine a path beginning with "/" is
  # one on the program's drive.
  file(RELATIVE_PATH _results "${CMAKE_CURRENT_BINARY_DIR}" "${CMAKE_BINARY_DIR}/test-results")
  set(_filter)
  if(WIN32)
    set(_filter "--gtest_filter=-*Screenshots.*:*Alone.*")  # they run as tests of their own, below
  endif()
  add_test(NAME ${name} COMMAND ${name} ${_filter} "--gtest_output=json:${_results}/${name}.json"
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "TWK_BUILD_DIR=${CMAKE_BINARY_DIR}")
  # Suites named "...Screenshots" take pictures of the whole display, and suites
  # named "...Alone" change what the whole test prefix shares (the registered
  # drivers): each such suite runs as one test of its own, with nothing else
  # running beside it.
  if(WIN32)
    set(_suites)
    foreach(_f IN LISTS _src)
      file(STRINGS "${_f}" _hits REGEX "^TEST(_F|_P)?\\([A-Za-z0-9]+(Screenshots|Alone),")
      foreach(_h IN LISTS _hits)
        string(REGEX REPLACE "^TEST(_F|_P)?\\(([A-Za-z0-9]+),.*" "\\2" _suite "${_h}")
        list(APPEND _suites ${_suite})
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES _suites)
    foreach(_suite IN LISTS _suites)
      # A parameterised suite's cases are named <prefix>/<suite>.<case>.
      add_test(NAME ${name}.${_suite} COMMAND ${name} "--gtest_filter=${_suite}.*:*/${_suite}.*"
        "--gtest_output=json:${_results}/${name}.${_suite}.json"
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
      set_tests_properties(${name}.${_suite} PROPERTIES RUN_SERIAL TRUE
        ENVIRONMENT "TWK_BUILD_DIR=${CMAKE_BINARY_DIR}")
    endforeach()
  endif()
endfunction()

# twk_benchmarks(name): every <dir>/bench/*.cpp in one Google Benchmark program.
function(twk_benchmarks name)
  find_package(benchmark REQUIRED)
  _twk_glob(_src "*/bench/*.cpp")
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  # Each benchmark file is a program of its own set-up and names; the libraries
  # under it are still batched.
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${name} PRIVATE twk_core twk_sim twk_testsupport benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE TWK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# libFuzzer targets: every <dir>/fuzz/<name>_fuzz.cpp is one target (clang only), each
# with its seed corpus in <dir>/fuzz/corpus/<file name without .cpp>/.
# The whole tree is built with the sanitizers and the fuzzer's coverage; the
# list of targets and corpora goes to fuzz_targets.txt for scripts/fuzz and
# scripts/test.
if(TWK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TWK_FUZZ needs clang (scripts/configure fuzz)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# twk_fuzzers(DEPS target...)
function(twk_fuzzers)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  _twk_glob(_src "*/fuzz/*.cpp" "*/*/fuzz/*.cpp")
  set(_list "")
  set(_targets "")
  foreach(_file IN LISTS _src)
    get_filename_component(_name "${_file}" NAME_WE)
    get_filename_component(_dir "${_file}" DIRECTORY)
    set(_target "twk_fuzz_${_name}")
    add_executable(${_target} "${_file}")
    target_link_libraries(${_target} PRIVATE ${A_DEPS})
    target_link_options(${_target} PRIVATE -fsanitize=fuzzer)
    string(APPEND _list "${_name} ${CMAKE_BINARY_DIR}/${_target} ${_dir}/corpus/${_name}\n")
    list(APPEND _targets ${_target})
  endforeach()
  # Only what the targets need is built: "ninja twk_fuzz".
  add_custom_target(twk_fuzz DEPENDS ${_targets})
  file(WRITE "${CMAKE_BINARY_DIR}/fuzz_targets.txt" "${_list}")
endfunction()

# Shared build rules. Every top folder is one library whose sources are the .cpp files of the
# folder and its component sub-folders, plus those of win32/ folders in the Windows build or of
# posix/ folders in the native build.

set(PELMORA_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
include(GoogleTest)

# File names in __FILE__ and debug information are relative to the source tree, so that objects
# do not depend on where the tree was cloned and ccache (with CCACHE_BASEDIR, as ./test.sh sets
# it) serves one clone from another's cache.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)

if(WIN32)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00
                          WINVER=0x0A00)
  # The i686 program is delivered: a release build at -O2. A build with the tests (the x86_64
  # build that runs them under Wine) compiles at -Og, a fifth faster than -O1 and about as fast
  # to run.
  if(PELMORA_TESTS)
    add_compile_options(-Wall -Wextra -Og -g0)
  else()
    add_compile_options(-Wall -Wextra -O2 -g0)
  endif()
  add_link_options(-static -static-libgcc -static-libstdc++)
  # The 32-bit program may use the whole 4 GiB address space on 64-bit Windows.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(PELMORA_EXE_LINK_OPTIONS -Wl,--large-address-aware)
  endif()
else()
  option(PELMORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" ON)
  # Line tables are enough for the file:line of every frame in a sanitizer report; the full debug
  # information (variables, types) more than doubles the compile time of the sanitizer build, so
  # it is there for a debugging session: -DPELMORA_FULL_DEBUG_INFO=ON.
  option(PELMORA_FULL_DEBUG_INFO "Full debug information rather than line tables" OFF)
  if(PELMORA_FULL_DEBUG_INFO)
    set(debug_info -g)
  else()
    set(debug_info -g1)
  endif()
  # The build type's own -g comes first on the command line; the level given here wins.
  if(PELMORA_SANITIZE)
    # -Og keeps the sanitizers' reports exact and runs the tests nearly as fast as -O1, at about
    # half of -O1's compile time.
    add_compile_options(-Wall -Wextra -Og ${debug_info} -fno-omit-frame-pointer)
  else()
    add_compile_options(-Wall -Wextra -O2 ${debug_info})
  endif()
  if(PELMORA_FUZZ)
    # Libraries are instrumented for coverage; the fuzz targets add the fuzzer runtime.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  elseif(PELMORA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
  endif()
  set(PELMORA_EXE_LINK_OPTIONS)
  # lld links the large sanitizer test executables several times faster than the default linker.
  # (The MinGW compilers of Debian always call their own GNU linker.)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld PELMORA_HAS_LLD)
  if(PELMORA_HAS_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Libraries and programs compile in batches of source files (unity builds): one compiler run
# parses the shared headers and generates the shared templates once per batch, which roughly
# halves their compile time. A batch holds up to PELMORA_UNITY_BATCH files of one folder (in name
# order), so a new file shifts only the batches of its own folder. The files of a batch are one
# translation unit: names at file scope (anonymous namespaces, `static` functions and constants)
# must differ between the files of a folder. PELMORA_UNITY=OFF compiles file by file.
# The batch files are written here rather than by CMake's UNITY_BUILD because they include the
# sources relative to the tree, so that clones and work trees share their objects through ccache.
option(PELMORA_UNITY "Compile libraries and programs in batches of source files" ON)
set(PELMORA_UNITY_BATCH 8 CACHE STRING "Source files per batch of a library or program")

# Puts the .cpp files of every library and program defined in directory $dir and below into
# batches by folder (pelmora_unity_batches(${CMAKE_SOURCE_DIR}) once, after every target exists).
# Test executables keep their own batches (pelmora_test_build_speedups); files with their own
# compile definitions or options build alone.
function(pelmora_unity_batches dir)
  if(NOT PELMORA_UNITY)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(is_test ${target} PELMORA_TEST_EXECUTABLE)
    if(is_test OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(groups)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${dir})
      file(RELATIVE_PATH relative ${PELMORA_ROOT} ${source})
      get_source_file_property(definitions ${source} DIRECTORY ${dir} COMPILE_DEFINITIONS)
      get_source_file_property(options ${source} DIRECTORY ${dir} COMPILE_OPTIONS)
      if(definitions OR options OR relative MATCHES "^\\.\\.")
        continue()
      endif()
      get_filename_component(folder ${relative} DIRECTORY)
      string(MAKE_C_IDENTIFIER "${folder}" key)
      if(NOT DEFINED count_${key})
        set(count_${key} 0)
      endif()
      math(EXPR batch "${count_${key}} / ${PELMORA_UNITY_BATCH}")
      math(EXPR count_${key} "${count_${key}} + 1")
      set(group ${key}_${batch})
      if(NOT DEFINED files_${group})
        list(APPEND groups ${group})
      endif()
      string(APPEND files_${group} "#include \"${relative}\"\n")
      list(APPEND sources_${group} ${source})
    endforeach()
    foreach(group IN LISTS groups)
      list(LENGTH sources_${group} count)
      if(count LESS 2)
        continue()
      endif()
      set(batch_file ${CMAKE_BINARY_DIR}/unity/${target}/${group}.cpp)
      file(CONFIGURE OUTPUT ${batch_file} CONTENT "${files_${group}}" @ONLY)
      set_source_files_properties(${sources_${group}} DIRECTORY ${dir} PROPERTIES HEADER_FILE_ONLY ON)
      target_sources(${target} PRIVATE ${batch_file})
    endforeach()
    target_include_directories(${target} PRIVATE ${PELMORA_ROOT})
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    pelmora_unity_batches(${subdirectory})
  endforeach()
endfunction()

# Sources of a library or test folder and its component sub-folders. Files under a win32/
# folder build only into Windows, files under posix/ only natively; helper/ and data/ folders
# hold programs and files that are built or read on their own.
function(pelmora_collect_sources out dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "^${dir}/(.*/)?(posix|win32|helper|data)/")
  file(GLOB_RECURSE platform_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(WIN32)
    list(FILTER platform_sources INCLUDE REGEX "^${dir}/(.*/)?win32/")
  else()
    list(FILTER platform_sources INCLUDE REGEX "^${dir}/(.*/)?posix/")
  endif()
  list(FILTER platform_sources EXCLUDE REGEX "^${dir}/(.*/)?(helper|data)/")
  set(${out} ${sources} ${platform_sources} PARENT_SCOPE)
endfunction()

# pelmora_add_library(pelmora_core [WINDOWS_ONLY] DEPS pelmora_platform ... SYSTEM_LIBS ...)
function(pelmora_add_library name)
  cmake_parse_arguments(ARG "WINDOWS_ONLY" "" "DEPS;WIN32_LIBS;POSIX_LIBS" ${ARGN})
  if(ARG_WINDOWS_ONLY AND NOT WIN32)
    return()
  endif()
  pelmora_collect_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PELMORA_ROOT})
  target_link_libraries(${name} ${scope} ${ARG_DEPS})
  if(WIN32)
    target_link_libraries(${name} ${scope} ${ARG_WIN32_LIBS})
  else()
    target_link_libraries(${name} ${scope} ${ARG_POSIX_LIBS})
  endif()
endfunction()

# Test executables compile in batches of a few source files (CMake unity builds): one compiler
# run then parses GoogleTest and compiles its templates once per batch instead of once per file.
# Their own code builds without optimisation, which halves its compile time; the libraries and
# programs under test keep their flags, and the sanitizers stay on.
option(PELMORA_UNITY_TESTS "Compile the test executables in batches of source files" ON)
set(PELMORA_UNITY_TEST_BATCH 8 CACHE STRING "Source files per batch of a test executable")
function(pelmora_test_build_speedups name)
  set_target_properties(${name} PROPERTIES PELMORA_TEST_EXECUTABLE ON)
  if(PELMORA_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON
                                             UNITY_BUILD_BATCH_SIZE ${PELMORA_UNITY_TEST_BATCH})
  endif()
  target_compile_options(${name} PRIVATE -O0)
endfunction()

# Where every CTest entry writes its GoogleTest XML report; ./test.sh counts the test cases of
# these reports (tools/scripts/count_gtest.py).
set(PELMORA_TEST_RESULTS ${CMAKE_BINARY_DIR}/test-results)

# pelmora_add_tests(storage_tests DEPS pelmora_storage ... [WINE_GROUPS name=filter ...]): one
# test executable per top folder. Natively every test case is its own CTest entry, so CTest runs
# them in parallel. Under Wine, where each process start is dear, the executable runs once per
# WINE_GROUPS entry (a slow group, chosen by a --gtest_filter pattern) plus once for all the
# other cases, so that no case runs twice and none is left out.
function(pelmora_add_tests name)
  cmake_parse_arguments(ARG "WINDOWS_ONLY" "TIMEOUT" "DEPS;WINE_GROUPS" ${ARGN})
  if(ARG_WINDOWS_ONLY AND NOT WIN32)
    return()
  endif()
  pelmora_collect_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} pelmora_gtest_main)
  target_link_options(${name} PRIVATE ${PELMORA_EXE_LINK_OPTIONS})
  pelmora_test_build_speedups(${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 900)
  endif()
  if(NOT CMAKE_CROSSCOMPILING)
    # The report of each case is named after its CTest entry: <executable>.<Suite>.<Test>.xml.
    gtest_discover_tests(${name}
      TEST_PREFIX ${name}.
      NO_PRETTY_TYPES NO_PRETTY_VALUES
      XML_OUTPUT_DIR ${PELMORA_TEST_RESULTS}
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${name})
    return()
  endif()
  set(others)
  foreach(group IN LISTS ARG_WINE_GROUPS)
    string(REGEX MATCH "^([a-z_]+)=(.+)$" matched "${group}")
    if(NOT matched)
      message(FATAL_ERROR "${name}: WINE_GROUPS entry '${group}' is not name=filter")
    endif()
    pelmora_add_wine_test(${name} ${name}.${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${ARG_TIMEOUT})
    list(APPEND others ${CMAKE_MATCH_2})
  endforeach()
  if(others)
    list(JOIN others ":" others)
    pelmora_add_wine_test(${name} ${name}.others "-${others}" ${ARG_TIMEOUT})
  else()
    pelmora_add_wine_test(${name} ${name} "*" ${ARG_TIMEOUT})
  endif()
endfunction()

# One CTest entry that runs the cases of a test executable matching filter under Wine, with its
# report named after the entry. Wine reaches the Linux file system as drive Z:.
function(pelmora_add_wine_test target entry filter timeout)
  add_test(NAME ${entry}
    COMMAND ${target} --gtest_filter=${filter}
            --gtest_output=xml:Z:${PELMORA_TEST_RESULTS}/${entry}.xml)
  set_tests_properties(${entry} PROPERTIES TIMEOUT ${timeout} LABELS ${target})
endfunction()

function(pelmora_add_executable name)
  cmake_parse_arguments(ARG "WINDOWS_ONLY;GUI" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_WINDOWS_ONLY AND NOT WIN32)
    return()
  endif()
  if(ARG_GUI AND WIN32)
    add_executable(${name} WIN32 ${ARG_SOURCES})
    target_link_options(${name} PRIVATE -municode)
  else()
    add_executable(${name} ${ARG_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE ${PELMORA_EXE_LINK_OPTIONS})
endfunction()

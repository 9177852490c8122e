# Helpers shared by every folder of the project.

# Our own code builds with warnings on and treated as errors.
function(velto_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                                           -Wnon-virtual-dtor -Werror)
endfunction()

# velto_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l1 l2] [ENV K=V ...])
# One GoogleTest program; its cases are registered with CTest one by one when
# ctest runs, so a build never runs test code.
function(velto_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  velto_warnings(${name})
  set(props "")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_ENV)
    list(APPEND props ENVIRONMENT "${T_ENV}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ${props})
endfunction()

# velto_benchmark(NAME SOURCES ... LIBS ...): a Google Benchmark program,
# built when VELTO_BENCHMARKS is on and never run by ctest.
function(velto_benchmark name)
  if(NOT VELTO_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  velto_warnings(${name})
endfunction()

# velto_qt(TARGET): a target of ours that uses Qt: moc and uic run on its sources.
function(velto_qt target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON)
endfunction()

# velto_qtest(NAME SOURCES a.cpp ... LIBS lib1 ... [LABELS l1 ...] [ENV K=V ...])
# One QtTest program (QTEST_MAIN), registered with CTest as one test. Widgets run on the
# offscreen platform, so no display is needed.
function(velto_qtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
  velto_warnings(${name})
  velto_qt(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}"
                                          TIMEOUT 300)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# Collects the libraries a target links, directly or through other targets.
function(_velto_linked_libraries target out)
  set(seen "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    set(libs "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND libs ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND libs ${interface})
    endif()
    foreach(lib IN LISTS libs)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      list(APPEND pending ${lib})
      list(APPEND ${out} ${lib})
    endforeach()
  endwhile()
  set(${out} ${${out}} PARENT_SCOPE)
endfunction()

# velto_check_no_qt(TARGET ...): fails the configuration when one of the (existing)
# targets links a Qt library, directly or through another library.
function(velto_check_no_qt)
  foreach(target IN LISTS ARGN)
    if(NOT TARGET ${target})
      continue()
    endif()
    set(linked "")
    _velto_linked_libraries(${target} linked)
    foreach(lib IN LISTS linked)
      if(lib MATCHES "^Qt[0-9]*::" OR lib MATCHES "(^|/)libQt[0-9]")
        message(FATAL_ERROR "${target} is a core library and must not link Qt (links ${lib})")
      endif()
    endforeach()
  endforeach()
endfunction()

# velto_system_library(TARGET MODULE ARCHIVE): TARGET links the system library of
# pkg-config MODULE: its archive (ARCHIVE, e.g. libsqlite3.a) into a program whose
# property VELTO_STATIC_SYSTEM_LIBRARIES is ON, its shared library into every other one.
# A program that must start fast sets it: loading and relocating shared libraries is most
# of what such a program's start costs.
function(velto_system_library target module archive)
  if(TARGET ${target})
    return()
  endif()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(${target}_shared REQUIRED IMPORTED_TARGET GLOBAL ${module})
  find_library(${target}_ARCHIVE NAMES ${archive} REQUIRED)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(${target} INTERFACE
    "$<IF:$<BOOL:$<TARGET_PROPERTY:VELTO_STATIC_SYSTEM_LIBRARIES>>,${${target}_ARCHIVE},PkgConfig::${target}_shared>")
endfunction()

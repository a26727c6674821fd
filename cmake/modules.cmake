# Components and behaviours register themselves with the type registry from static initialisers,
# so our own static libraries are always linked whole: nothing may be dropped because no code
# names it.
function(glyph_wrap_deps out)
  set(result)
  foreach(dep IN LISTS ARGN)
    if(TARGET ${dep} AND dep MATCHES "^glyph_")
      get_target_property(kind ${dep} TYPE)
      if(kind STREQUAL "STATIC_LIBRARY")
        list(APPEND result "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
        continue()
      endif()
    endif()
    list(APPEND result ${dep})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Every folder of engine/, game/ and backend/ is one static library made of the .cpp files it
# holds, so a new file needs no CMake edit.
function(glyph_module name dir)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  glyph_wrap_deps(deps ${M_DEPS})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${deps})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${deps})
  endif()
endfunction()

# Links a program against our libraries (whole) and others (as usual).
function(glyph_link target)
  glyph_wrap_deps(deps ${ARGN})
  target_link_libraries(${target} PRIVATE ${deps})
endfunction()

# One test program per folder under tests/ that holds *_test.cpp files.
function(glyph_tests name dir)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_helpers.cpp)
  add_executable(${name} ${srcs} ${helpers})
  glyph_link(${name} ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    GLYPH_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    GLYPH_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # The longest races played whole under the sanitizers take minutes on a busy machine.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 900)
endfunction()

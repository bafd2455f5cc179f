include(GoogleTest)
# velmora_module(<target> DEPS <targets...> [SOURCES <files...>] [EXCLUDE <files...>])
# One static library from every source in the calling folder, or from the SOURCES named, less
# those named in EXCLUDE (a folder that holds two libraries).
function(velmora_module target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;SOURCES;EXCLUDE" ${ARGN})
  if(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  else()
    file(GLOB sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  endif()
  list(TRANSFORM ARG_EXCLUDE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${ARG_EXCLUDE})
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# velmora_program(<target> SOURCES ... DEPS ...): an executable placed in the runnable home.
function(velmora_program target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELMORA_HOME_DIR})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# velmora_test(<target> DEPS ... [ON_POSTGRES] [SLOW <patterns>]): one GoogleTest executable from every
# *.cpp in the calling folder, each test case registered with CTest. Tests get a fresh home, profile and
# runtime dir from the shared test main. ON_POSTGRES registers the cases a second time, named
# "pg:<case>", with the data source on the tests' own PostgreSQL server (the fixture pg_server starts
# it). SLOW names the cases (GoogleTest filter patterns, ":" between them) that spend real time on the
# telephone, audio or network time-outs; they carry the label "slow", so `ctest -LE slow` leaves them
# out.
function(velmora_test target)
  cmake_parse_arguments(ARG "ON_POSTGRES" "TIMEOUT;SLOW" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE velmora_test_support ${ARG_DEPS})
  target_compile_definitions(${target} PRIVATE
      VELMORA_BUILD_HOME="${VELMORA_HOME_DIR}"
      VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(VELMORA_SANITIZE)
    # Sanitized code runs several times slower; the real-time calls need the room.
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 5")
  endif()
  # Each case carries its executable's name as a label, so a run can pick whole folders (-L).
  set(labels ${target} ${ARG_LABELS})
  set(props TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  _velmora_discover(${target} "" "${labels}" ${props})
  if(ARG_ON_POSTGRES)
    set(props TIMEOUT ${ARG_TIMEOUT} FIXTURES_REQUIRED pg_server ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        ENVIRONMENT_MODIFICATION "VELMORA_TEST_PG=set:${VELMORA_PG_STATE}")
    _velmora_discover(${target} "pg:" "${ARG_LABELS}" ${props})
  endif()
endfunction()

# Registers the cases of <target> with <prefix>, the slow ones (ARG_SLOW of the caller) apart.
function(_velmora_discover target prefix labels)
  if(NOT ARG_SLOW)
    gtest_discover_tests(${target} TEST_PREFIX "${prefix}" DISCOVERY_TIMEOUT 60 PROPERTIES ${ARGN} LABELS "${labels}")
    return()
  endif()
  gtest_discover_tests(${target} TEST_PREFIX "${prefix}" DISCOVERY_TIMEOUT 60 TEST_FILTER "-${ARG_SLOW}"
                       PROPERTIES ${ARGN} LABELS "${labels}")
  # The discovery passes a property value on as one word, so the slow cases' two labels are set by
  # a script of our own that CTest runs after the discovered list is in.
  string(MAKE_C_IDENTIFIER "${target}_${prefix}slow" list)
  gtest_discover_tests(${target} TEST_PREFIX "${prefix}" DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_SLOW}"
                       TEST_LIST ${list} PROPERTIES ${ARGN})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${list}_labels.cmake)
  file(WRITE ${script} "if(${list})\n  set_tests_properties(\${${list}} PROPERTIES LABELS \"${labels};slow\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# Adds every sub-folder of <dir> that has a CMakeLists.txt.
function(velmora_add_children dir)
  file(GLOB children LIST_DIRECTORIES true ${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

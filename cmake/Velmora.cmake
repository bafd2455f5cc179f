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

# velmora_test(<target> DEPS ... [ON_POSTGRES]): one GoogleTest executable from every *.cpp in the
# calling folder, each test case registered with CTest. Tests get a fresh home, profile and runtime
# dir from the shared test main. ON_POSTGRES registers the cases a second time, named "pg:<case>",
# with the data source on the tests' own PostgreSQL server (the fixture pg_server starts it).
function(velmora_test target)
  cmake_parse_arguments(ARG "ON_POSTGRES" "TIMEOUT" "DEPS;LABELS" ${ARGN})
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
  set(props TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  # Each case carries its executable's name as a label, so a run can pick whole folders (-L).
  list(APPEND props LABELS "${target};${ARG_LABELS}")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  if(ARG_ON_POSTGRES)
    set(props TIMEOUT ${ARG_TIMEOUT} FIXTURES_REQUIRED pg_server ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        ENVIRONMENT_MODIFICATION "VELMORA_TEST_PG=set:${VELMORA_PG_STATE}")
    if(ARG_LABELS)
      list(APPEND props LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${target} TEST_PREFIX "pg:" DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  endif()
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

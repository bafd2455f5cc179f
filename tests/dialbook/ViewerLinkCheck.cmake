# Fails when the viewer reaches the main program's application object: a library of its link
# closure that is the main program's, a source of it that includes the application object's or
# the shared call state's header, or a symbol of either in the linked program.
#   cmake -DPROGRAM=<viewer> -DNM=<nm> -DLIBRARIES=<file> -DSOURCES=<file> -P ViewerLinkCheck.cmake
# LIBRARIES and SOURCES name files holding one library or source a line.
set(failures "")

file(STRINGS ${LIBRARIES} libraries)
foreach(library IN LISTS libraries)
  if(library MATCHES "^(velmora_core|velmora_data|velmora_app.*)$")
    string(APPEND failures "links ${library}\n")
  endif()
endforeach()

file(STRINGS ${SOURCES} sources)
foreach(source IN LISTS sources)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"core/(VelmoraApp|GlobalEnv)\\.h\"")
  foreach(line IN LISTS includes)
    string(APPEND failures "${source}: ${line}\n")
  endforeach()
endforeach()

execute_process(COMMAND ${NM} -C --defined-only ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} cannot read ${PROGRAM}")
endif()
string(REPLACE ";" "," symbols "${symbols}")
string(REPLACE "[" "(" symbols "${symbols}")
string(REPLACE "]" ")" symbols "${symbols}")
string(REPLACE "\n" ";" found "${symbols}")
list(FILTER found INCLUDE REGEX "(CVelmoraApp::|CGlobalEnv::| g_env$| theApp$)")
list(LENGTH found count)
if(count GREATER 0)
  list(SUBLIST found 0 5 some)
  list(JOIN some "\n" some)
  string(APPEND failures "${count} symbols of the main program's application object, such as:\n${some}\n")
endif()

if(failures)
  message(FATAL_ERROR "The viewer reaches the main program's application object:\n${failures}")
endif()
list(LENGTH libraries nlib)
list(LENGTH sources nsrc)
message(STATUS "the viewer stands apart from the main program (${nlib} libraries, ${nsrc} sources)")

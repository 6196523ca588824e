cmake_minimum_required(VERSION 3.25)
# The installed game: `cmake --install` into a temporary prefix, the prefix moved elsewhere
# as a whole, and the installed executable run from a folder of its own with no variable
# naming its content; the desktop entry and the metainfo name the executable, the icon and
# each other, and pass their validators when those are installed.
#   cmake -DBUILD=<build folder> -DVERSION=<project version> [-DAPPSTREAMCLI=<exe>]
#         [-DDESKTOP_FILE_VALIDATE=<exe>] -P installed_tree.cmake
set(id io.github.knockhaul.KnockHaul)
execute_process(COMMAND mktemp -d OUTPUT_VARIABLE tmp OUTPUT_STRIP_TRAILING_WHITESPACE)

function(fail)
  file(REMOVE_RECURSE ${tmp})
  message(FATAL_ERROR ${ARGN})
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${tmp}/built-for
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  fail("cmake --install exited with ${status}:\n${out}${err}")
endif()
file(RENAME ${tmp}/built-for ${tmp}/moved)
set(prefix ${tmp}/moved)

foreach(file bin/knockhaul share/knockhaul/assets/build.json share/applications/${id}.desktop
    share/metainfo/${id}.metainfo.xml share/icons/hicolor/scalable/apps/knockhaul.svg
    share/icons/hicolor/256x256/apps/knockhaul.png share/doc/knockhaul/LICENSE
    share/doc/knockhaul/THIRD-PARTY.md)
  if(NOT EXISTS ${prefix}/${file})
    fail("the installed tree has no ${file}")
  endif()
endforeach()

file(STRINGS ${prefix}/share/applications/${id}.desktop desktop)
if(NOT "Exec=knockhaul --window" IN_LIST desktop OR NOT "Icon=knockhaul" IN_LIST desktop)
  fail("the desktop entry does not start the installed knockhaul with its icon:\n${desktop}")
endif()
file(READ ${prefix}/share/metainfo/${id}.metainfo.xml metainfo)
foreach(part "<id>${id}</id>" "<launchable type=\"desktop-id\">${id}.desktop</launchable>"
    "<binary>knockhaul</binary>" "<release version=\"${VERSION}\"")
  string(FIND "${metainfo}" "${part}" at)
  if(at EQUAL -1)
    fail("the metainfo lacks ${part}")
  endif()
endforeach()
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${prefix}/share/applications/${id}.desktop
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    fail("desktop-file-validate refuses the desktop entry:\n${out}${err}")
  endif()
else()
  message(STATUS "desktop entry not validated: desktop-file-validate is not installed")
endif()
if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate --no-net
    ${prefix}/share/metainfo/${id}.metainfo.xml
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    fail("appstreamcli refuses the metainfo:\n${out}${err}")
  endif()
else()
  message(STATUS "metainfo not validated: appstreamcli is not installed")
endif()

# Nothing may point it at the source tree's content: only its own installed copy serves.
unset(ENV{KNOCKHAUL_ASSETS})
set(ENV{KNOCKHAUL_DATA_DIR} ${tmp}/data)
set(ENV{XDG_DATA_HOME} ${tmp}/data-home)
set(ENV{XDG_STATE_HOME} ${tmp}/state-home)
file(MAKE_DIRECTORY ${tmp}/elsewhere)
execute_process(COMMAND ${prefix}/bin/knockhaul --headless --seed 1 --match-seconds 5
  WORKING_DIRECTORY ${tmp}/elsewhere
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "Player")
  fail("the installed game exited with ${status}:\n${out}${err}")
endif()
file(REMOVE_RECURSE ${tmp})

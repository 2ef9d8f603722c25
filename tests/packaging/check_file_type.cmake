# The file type of plate files and the thumbnailer, as a desktop finds them once the build is
# installed: `cmake --install` into a scratch prefix, whose share/ is the one data folder of the
# desktop beside the system's (after update-mime-database and update-desktop-database), with a
# HOME and XDG folders of its own holding no choice of anyone's. xdg-mime (through gio, as on a
# GNOME desktop) names the type of a sample plate, of the same plate under a long lower-case
# name and under no extension, and not of a text file named .KDR; the viewer is the default
# (what a double-click opens) with no mimeapps.list of ours installed; the .thumbnailer entry's
# command makes a PNG. Skipped without update-mime-database (shared-mime-info), xdg-mime
# (xdg-utils) or gio (libglib2.0-bin).
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DSCRATCH=... -P check_file_type.cmake
cmake_minimum_required(VERSION 3.25)
foreach(tool update-mime-database xdg-mime gio)
  string(MAKE_C_IDENTIFIER "${tool}" variable)
  find_program(${variable} ${tool})
  if(NOT ${variable})
    message(STATUS "SKIPPED: ${tool} is missing")
    return()
  endif()
endforeach()
set(failures "")

file(REMOVE_RECURSE "${SCRATCH}")
set(prefix "${SCRATCH}/prefix")
set(data "${prefix}/share")
file(MAKE_DIRECTORY "${SCRATCH}/files" "${SCRATCH}/home")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BINARY_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ended with status ${status}: ${errors}")
endif()
if(EXISTS "${data}/applications/mimeapps.list")
  string(APPEND failures "the install holds share/applications/mimeapps.list: defaults are the user's and the desktop's\n")
endif()
execute_process(COMMAND "${update_mime_database}" "${data}/mime" RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "update-mime-database ended with status ${status}: ${errors}")
endif()
find_program(UPDATE_DESKTOP update-desktop-database)
if(UPDATE_DESKTOP)
  execute_process(COMMAND "${UPDATE_DESKTOP}" "${data}/applications")
endif()

set(files "${SCRATCH}/files")
file(COPY_FILE "${SOURCE_DIR}/samples/BRWILS27.KDR" "${files}/BRWILS27.KDR")
file(COPY_FILE "${SOURCE_DIR}/samples/BRWILS27.KDR" "${files}/branwell ils runway 27.kdr")
file(COPY_FILE "${SOURCE_DIR}/samples/BRWAPT.KDR" "${files}/airport-diagram")
file(WRITE "${files}/NOTES.KDR" "Notes for the next plate, not a plate.\n")
# The installed programs on PATH: a desktop offers no entry whose TryExec program is missing.
# No settings of the user's or the machine's own.
set(environment "HOME=${SCRATCH}/home" "XDG_DATA_HOME=${SCRATCH}/home/.local/share" "XDG_DATA_DIRS=${data}:/usr/share"
    "XDG_CONFIG_HOME=${SCRATCH}/home/.config" "XDG_CONFIG_DIRS=${SCRATCH}/config-dirs" "XDG_CURRENT_DESKTOP=GNOME"
    "PATH=${prefix}/bin:$ENV{PATH}")

foreach(case "BRWILS27.KDR=application/x-quorvan-plate"
             "branwell ils runway 27.kdr=application/x-quorvan-plate"
             "airport-diagram=application/x-quorvan-plate"
             "NOTES.KDR=text/plain")
  string(REGEX REPLACE "=[^=]*$" "" name "${case}")
  string(REGEX REPLACE "^.*=" "" expected "${case}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${environment} "${xdg_mime}" query filetype "${files}/${name}"
                  OUTPUT_VARIABLE type OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT type STREQUAL expected)
    string(APPEND failures "xdg-mime query filetype '${name}' answers [${type}], expected ${expected}\n")
  endif()
endforeach()

execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${environment} "${gio}" mime application/x-quorvan-plate
                OUTPUT_VARIABLE offered ERROR_QUIET)
if(NOT offered MATCHES "Registered applications:[^:]*quorvan-plate-viewer\\.desktop")
  string(APPEND failures "gio mime does not offer quorvan-plate-viewer.desktop for plate files:\n${offered}\n")
endif()
if(NOT offered MATCHES "^Default application for [^\n]*: quorvan-plate-viewer\\.desktop\n")
  string(APPEND failures "gio mime does not name the viewer the default for plate files:\n${offered}\n")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${environment} "${xdg_mime}" query default application/x-quorvan-plate
                OUTPUT_VARIABLE default OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT default STREQUAL "quorvan-plate-viewer.desktop")
  string(APPEND failures "xdg-mime query default application/x-quorvan-plate answers [${default}]\n")
endif()

# The thumbnailer entry: its command with the size, input and output a file manager gives.
file(STRINGS "${data}/thumbnailers/quorvan-plate.thumbnailer" exec REGEX "^Exec=")
file(STRINGS "${data}/thumbnailers/quorvan-plate.thumbnailer" types REGEX "^MimeType=")
if(NOT types MATCHES "^MimeType=application/x-quorvan-plate\\\\?;$")
  string(APPEND failures "the thumbnailer's MimeType is [${types}]\n")
endif()
if(NOT exec STREQUAL "Exec=plate-tool thumbnail -s %s %i %o")
  string(APPEND failures "the thumbnailer's Exec is [${exec}]\n")
else()
  execute_process(COMMAND "${prefix}/bin/plate-tool" thumbnail -s 128 "${files}/branwell ils runway 27.kdr" "${SCRATCH}/thumb.png"
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  file(READ "${SCRATCH}/thumb.png" signature LIMIT 8 HEX)
  if(NOT status EQUAL 0 OR NOT signature STREQUAL "89504e470d0a1a0a")
    string(APPEND failures "the thumbnailer's command ended with status ${status} and no PNG: ${errors}\n")
  endif()
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()

# PART=validate: the desktop entries pass desktop-file-validate (Debian package
# desktop-file-utils; skipped without it).
# PART=exec: their Exec line, read as a desktop environment reads it: without a file it makes
# ~/Plates and starts the program with --dir ~/Plates; with a file (%f) it starts the program
# on that file alone. And the keys that tie an entry to its program and file type (the viewer's
# alone names one).
#   cmake -DPART=validate|exec -DSOURCE_DIR=... -DSCRATCH=... -P check_desktop_entries.cmake
cmake_minimum_required(VERSION 3.25)
set(entries "${SOURCE_DIR}/packaging/quorvan-plate-editor.desktop=plate-editor"
            "${SOURCE_DIR}/packaging/quorvan-plate-viewer.desktop=plate-viewer")
set(failures "")

if(PART STREQUAL "validate")
  find_program(VALIDATE desktop-file-validate)
  if(NOT VALIDATE)
    message(STATUS "SKIPPED: desktop-file-validate is missing (Debian package desktop-file-utils)")
    return()
  endif()
endif()
find_program(SHELL sh REQUIRED)

file(REMOVE_RECURSE "${SCRATCH}")
foreach(pair IN LISTS entries)
  string(REGEX REPLACE "=[^=]*$" "" entry "${pair}")
  string(REGEX REPLACE "^.*=" "" program "${pair}")
  get_filename_component(name "${entry}" NAME)

  if(PART STREQUAL "validate")
    execute_process(COMMAND "${VALIDATE}" "${entry}" RESULT_VARIABLE status OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
    if(NOT status EQUAL 0 OR NOT output STREQUAL "")
      string(APPEND failures "${name}: desktop-file-validate says (status ${status}):\n${output}\n")
    endif()
    continue()
  endif()

  # The Exec value: first the string escapes of the file (\\ is one backslash), then the
  # quoting of the Exec key (inside "...", \" \$ \\ stand for " $ \).
  file(STRINGS "${entry}" exec REGEX "^Exec=")
  string(REGEX REPLACE "^Exec=" "" exec "${exec}")
  string(REPLACE "\\;" ";" exec "${exec}") # file(STRINGS) marks each ; of the line
  string(REPLACE "\\\\" "\\" exec "${exec}")
  if(NOT exec MATCHES "^sh -c \"(.*)\" sh %f$")
    string(APPEND failures "${name}: Exec is not of the form sh -c \"...\" sh %f: ${exec}\n")
    continue()
  endif()
  set(script "${CMAKE_MATCH_1}")
  string(REPLACE "\\\"" "\"" script "${script}")
  string(REPLACE "\\$" "$" script "${script}")
  string(REPLACE "\\\\" "\\" script "${script}")

  # Run it with a HOME of its own and a stand-in program that writes down its arguments.
  set(home "${SCRATCH}/${program}/home")
  set(bin "${SCRATCH}/${program}/bin")
  file(MAKE_DIRECTORY "${home}" "${bin}")
  file(WRITE "${bin}/${program}.in" "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$HOME/arguments\"\n")
  file(CHMOD "${bin}/${program}.in" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  file(RENAME "${bin}/${program}.in" "${bin}/${program}")
  # A file with blanks and a leading dash, as %f may give it.
  set(plate "-my plates/ils 27.kdr")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "HOME=${home}" "PATH=${bin}:/usr/bin:/bin" "${SHELL}" -c "${script}" sh "${plate}"
                  RESULT_VARIABLE status)
  file(READ "${home}/arguments" arguments)
  if(NOT status EQUAL 0 OR NOT arguments STREQUAL "--\n${plate}\n")
    string(APPEND failures "${name}: given a file, ${program} got [${arguments}] (status ${status}), expected -- ${plate}\n")
  endif()
  if(IS_DIRECTORY "${home}/Plates")
    string(APPEND failures "${name}: given a file, ~/Plates was made\n")
  endif()
  file(REMOVE "${home}/arguments")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "HOME=${home}" "PATH=${bin}:/usr/bin:/bin" "${SHELL}" -c "${script}" sh
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(APPEND failures "${name}: its command [${script}] ended with status ${status}\n")
  endif()
  if(NOT IS_DIRECTORY "${home}/Plates")
    string(APPEND failures "${name}: ~/Plates was not made\n")
  endif()
  if(EXISTS "${home}/arguments")
    file(READ "${home}/arguments" arguments)
  else()
    set(arguments "(${program} was not started)")
  endif()
  if(NOT arguments STREQUAL "--dir\n${home}/Plates\n")
    string(APPEND failures "${name}: ${program} got the arguments [${arguments}], expected --dir ${home}/Plates\n")
  endif()
  # The viewer's entry alone names the file type, which makes it the default for plates.
  file(STRINGS "${entry}" types REGEX "^MimeType=")
  if(program STREQUAL "plate-viewer" AND NOT types MATCHES "^MimeType=application/x-quorvan-plate\\\\?;$")
    string(APPEND failures "${name}: MimeType should be application/x-quorvan-plate; (is [${types}])\n")
  elseif(program STREQUAL "plate-editor" AND types)
    string(APPEND failures "${name}: names a file type ([${types}]), which would make it the default for plates\n")
  endif()
  file(STRINGS "${entry}" try_exec REGEX "^TryExec=")
  if(NOT try_exec STREQUAL "TryExec=${program}")
    string(APPEND failures "${name}: TryExec should be ${program}\n")
  endif()
  # The class SDL gives the window on X: the program's name (a run under Xvfb with xprop shows
  # WM_CLASS "plate-viewer", "plate-viewer"), so that a dock puts the window with its entry.
  file(STRINGS "${entry}" wm_class REGEX "^StartupWMClass=")
  if(NOT wm_class STREQUAL "StartupWMClass=${program}")
    string(APPEND failures "${name}: StartupWMClass should be ${program} (is [${wm_class}])\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()

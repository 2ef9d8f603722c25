# Makes the pictures of the guide and the README again, all with plate-tool.
#
#   cmake -DPLATE_TOOL=path/to/plate-tool -DSAMPLES_DIR=samples -DOUT_DIR=dir -DWORK_DIR=scratch-dir
#         -P docs/images/make_images.cmake
#
# - Renders of the sample plates (`plate-tool render`): every text page of the SID/STAR plate,
#   the airport plate and the approach plate.
# - Window snapshots and plate shots (`plate-tool play`) of docs/images/scripts/*.keys: a script
#   named viewer-*.keys runs plate-viewer, any other plate-editor. Each runs in a folder of its
#   own under WORK_DIR holding a copy of the sample plates, or nothing when the script has a line
#   "# folder: empty". Its `snap` and `shot` file names are taken in OUT_DIR.
# - A picture of `plate-tool diff` between the airport sample and the revision of it that
#   scripts/revision-brwapt.keys saves.
cmake_minimum_required(VERSION 3.25)

foreach(variable PLATE_TOOL SAMPLES_DIR OUT_DIR WORK_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_images.cmake: give -D${variable}=...")
  endif()
endforeach()
file(MAKE_DIRECTORY "${OUT_DIR}")
set(failures "")

function(run_tool what)
  execute_process(COMMAND "${PLATE_TOOL}" ${ARGN} WORKING_DIRECTORY "${OUT_DIR}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # play: 0 when the program ended, 3 when the script ran out while it waited for a key;
  # diff: 1 when the plates differ.
  if(NOT (status EQUAL 0 OR status EQUAL 3 OR (status EQUAL 1 AND what MATCHES "^diff-")))
    set(failures "${failures}${what}: plate-tool ${ARGN} ended with status ${status}\n${output}\n" PARENT_SCOPE)
  endif()
endfunction()

# Renders of the samples, as the viewer shows them (rows 0 to 750).
foreach(page 1 2 3 4 5)
  run_tool("brwsid-page${page}.png" render "${SAMPLES_DIR}/BRWSID.KDR" -o "${OUT_DIR}/brwsid-page${page}.png"
           --page ${page})
endforeach()
run_tool("brwapt.png" render "${SAMPLES_DIR}/BRWAPT.KDR" -o "${OUT_DIR}/brwapt.png")
run_tool("brwils27.png" render "${SAMPLES_DIR}/BRWILS27.KDR" -o "${OUT_DIR}/brwils27.png")

# Snapshots of the programs at work.
file(GLOB samples "${SAMPLES_DIR}/*.KDR")
file(GLOB scripts "${CMAKE_CURRENT_LIST_DIR}/scripts/*.keys")
list(SORT scripts)
foreach(script IN LISTS scripts)
  get_filename_component(name "${script}" NAME_WE)
  set(folder "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}")
  file(STRINGS "${script}" empty REGEX "^# folder: empty$")
  if(NOT empty)
    file(COPY ${samples} DESTINATION "${folder}")
  endif()
  set(program editor)
  if(name MATCHES "^viewer-")
    set(program viewer)
  endif()
  run_tool("${name}.keys" play ${program} --dir "${folder}" --keys "${script}")
endforeach()

# What the revision changed.
run_tool("diff-brwapt.png" diff "${SAMPLES_DIR}/BRWAPT.KDR" "${WORK_DIR}/revision-brwapt/BRWAPT2.KDR"
         -o "${OUT_DIR}/diff-brwapt.png")

if(failures)
  message(FATAL_ERROR "${failures}")
endif()

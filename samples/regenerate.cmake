# Draws the sample plates again through plate-editor, from their key scripts.
#
#   cmake -DPLATE_TOOL=path/to/plate-tool -DOUT_DIR=dir -DWORK_DIR=scratch-dir
#         [-DCOMPARE_WITH=dir] -P samples/regenerate.cmake
#
# Every samples/scripts/NAME.keys is played in an empty folder of its own under WORK_DIR; the
# script saves NAME.KDR there, which is copied to OUT_DIR. With COMPARE_WITH, each new plate
# must have the same bytes as COMPARE_WITH/NAME.KDR, and that folder must hold no other plate.
cmake_minimum_required(VERSION 3.25)

foreach(variable PLATE_TOOL OUT_DIR WORK_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "regenerate.cmake: give -D${variable}=...")
  endif()
endforeach()

# The plate buffer holds 12,000 bytes of records; the samples stay well below it.
set(largest_sample 10000)

file(GLOB scripts "${CMAKE_CURRENT_LIST_DIR}/scripts/*.keys")
list(SORT scripts)
if(NOT scripts)
  message(FATAL_ERROR "no key scripts in ${CMAKE_CURRENT_LIST_DIR}/scripts")
endif()
file(MAKE_DIRECTORY "${OUT_DIR}")

set(failures "")
set(made "")
foreach(script IN LISTS scripts)
  get_filename_component(name "${script}" NAME_WE)
  set(folder "${WORK_DIR}/${name}")
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}")
  execute_process(COMMAND "${PLATE_TOOL}" play editor --dir "${folder}" --keys "${script}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(plate "${folder}/${name}.KDR")
  if(NOT status EQUAL 0)
    list(APPEND failures "${name}: plate-tool play ended with status ${status} (0 expected: the script ends with F10)\n${output}")
    continue()
  endif()
  if(NOT EXISTS "${plate}")
    list(APPEND failures "${name}: the script did not save ${name}.KDR")
    continue()
  endif()
  file(SIZE "${plate}" size)
  if(size GREATER largest_sample)
    list(APPEND failures "${name}.KDR: ${size} bytes, more than the ${largest_sample} a sample may take")
  endif()
  file(COPY_FILE "${plate}" "${OUT_DIR}/${name}.KDR" ONLY_IF_DIFFERENT)
  list(APPEND made "${name}.KDR")
  if(DEFINED COMPARE_WITH)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${plate}" "${COMPARE_WITH}/${name}.KDR"
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      list(APPEND failures "${name}.KDR: the editor now draws other bytes than the committed ${COMPARE_WITH}/${name}.KDR (regenerate the samples with the target regenerate-samples, look at them, and commit them)")
    endif()
  endif()
endforeach()

if(DEFINED COMPARE_WITH)
  file(GLOB committed RELATIVE "${COMPARE_WITH}" "${COMPARE_WITH}/*.KDR")
  foreach(plate IN LISTS committed)
    if(NOT plate IN_LIST made)
      list(APPEND failures "${COMPARE_WITH}/${plate} has no key script in samples/scripts")
    endif()
  endforeach()
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
list(JOIN made ", " text)
message(STATUS "sample plates: ${text}")

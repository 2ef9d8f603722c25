# The pictures of docs/images/ made again in a scratch folder must match the committed ones.
#   cmake -DPLATE_TOOL=... -DPNG_COMPARE=... -DSOURCE_DIR=... -DSCRATCH=... -P check_images.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND "${CMAKE_COMMAND}" -DPLATE_TOOL=${PLATE_TOOL} -DSAMPLES_DIR=${SOURCE_DIR}/samples
                        -DOUT_DIR=${SCRATCH}/images -DWORK_DIR=${SCRATCH}/work
                        -P "${SOURCE_DIR}/docs/images/make_images.cmake"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "making the pictures failed")
endif()
execute_process(COMMAND "${PNG_COMPARE}" "${SOURCE_DIR}/docs/images" "${SCRATCH}/images" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the pictures made now differ from docs/images/")
endif()

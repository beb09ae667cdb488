# cmake -DSOURCE_DIR=<repo> -DBINARY_DIR=<dir> [-DOMIT=<file name>] -P run_check.cmake
# Configures and builds the Windows check; then reads the program: GUI subsystem, icon 101, the DPI-aware
# manifest and the version block. With OMIT, the build must fail on an unresolved call instead.
file(REMOVE_RECURSE ${BINARY_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -G Ninja -S ${CMAKE_CURRENT_LIST_DIR} -B ${BINARY_DIR}
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_LIST_DIR}/mingw_toolchain.cmake
    -DPLATTERA_SOURCE_DIR=${SOURCE_DIR} -DPLATTERA_OMIT=${OMIT}
  RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring host/ for Windows failed:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR}
  RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(OMIT)
  if(built EQUAL 0)
    message(FATAL_ERROR "the check links without ${OMIT}: it would not catch a file left out")
  endif()
  if(NOT out MATCHES "undefined reference")
    message(FATAL_ERROR "the build without ${OMIT} failed, but not on an unresolved call:\n${out}")
  endif()
  message(STATUS "without ${OMIT} the link fails, as it must")
  return()
endif()
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the host's Windows files do not build into a program:\n${out}")
endif()

set(exe ${BINARY_DIR}/platteraapp_win32_check.exe)
execute_process(COMMAND x86_64-w64-mingw32-objdump -p ${exe} OUTPUT_VARIABLE headers RESULT_VARIABLE read)
if(NOT read EQUAL 0 OR NOT headers MATCHES "Subsystem[ \t]+0*2[ \t]")
  message(FATAL_ERROR "platteraapp is not a Windows GUI program (WIN32_EXECUTABLE):\n${headers}")
endif()
execute_process(COMMAND x86_64-w64-mingw32-windres -i ${exe} -O rc OUTPUT_VARIABLE resources RESULT_VARIABLE read)
if(NOT read EQUAL 0)
  message(FATAL_ERROR "no resources in the program")
endif()
foreach(expected "101 14 /\\* RT_GROUP_ICON" "PerMonitorV2" "1 VERSIONINFO" "platteraapp.exe")
  if(NOT resources MATCHES "${expected}")
    message(FATAL_ERROR "the program's resources lack ${expected}:\n${resources}")
  endif()
endforeach()
message(STATUS "the Windows host links, as a GUI program with its icon, manifest and version")

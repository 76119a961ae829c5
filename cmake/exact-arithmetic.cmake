# Flags that would change the picture, however given (CXXFLAGS, the cache, a
# toolchain file, a build type's flags): the compile options the top file
# adds after them turn contraction and fast-math off again; here the link is
# told the same, which keeps out crtfastmath.o (it flushes subnormal floats
# to zero for the whole process) after -ffast-math or
# -funsafe-math-optimizations. What cannot be undone so (-Ofast links it in
# all the same, -mfpmath=387 keeps doubles wide) stops the configuration: a
# program built and run here with the build's own flags tells.
add_link_options(-fno-fast-math -fno-unsafe-math-optimizations)

if(NOT EMSCRIPTEN)
  set(CMAKE_TRY_COMPILE_CONFIGURATION ${CMAKE_BUILD_TYPE})
  string(TOUPPER "${CMAKE_BUILD_TYPE}" landform_config)
  set(exact_program ${CMAKE_BINARY_DIR}/exact-arithmetic-check/check${CMAKE_EXECUTABLE_SUFFIX})
  try_compile(exact_compiled ${CMAKE_BINARY_DIR}/exact-arithmetic-check
              SOURCES ${CMAKE_CURRENT_LIST_DIR}/exact_arithmetic_check.cpp
              COMPILE_DEFINITIONS ${LANDFORM_EXACT_OPTIONS}
              LINK_OPTIONS -fno-fast-math -fno-unsafe-math-optimizations
              CXX_STANDARD 20
              OUTPUT_VARIABLE exact_compile_output
              COPY_FILE ${exact_program})
  unset(CMAKE_TRY_COMPILE_CONFIGURATION)
  if(NOT exact_compiled)
    message(FATAL_ERROR "the check of floating-point arithmetic did not build:\n"
                        "${exact_compile_output}")
  endif()
  # Run under the cross build's emulator, or here (a cross build for this
  # machine's other mode, i686); a program that cannot run here at all is
  # left unchecked.
  execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${exact_program}
                  RESULT_VARIABLE exact_run OUTPUT_VARIABLE exact_run_output
                  ERROR_VARIABLE exact_run_output)
  if(NOT exact_run MATCHES "^[0-9]+$")
    message(STATUS "The check of floating-point arithmetic cannot run here: ${exact_run}")
  elseif(NOT exact_run EQUAL 0)
    string(STRIP "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${landform_config}}" flags)
    message(FATAL_ERROR "these flags would change the picture (compiled with '${flags}', "
                        "linked with '${CMAKE_EXE_LINKER_FLAGS}'):\n"
                        "${exact_run_output}Build without them.")
  endif()
endif()

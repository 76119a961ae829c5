# Shared by the toolchain files of the cross builds whose test libraries come
# from tools/foreign-libs (Debian's packages for that architecture, unpacked
# into build/foreign/ARCHITECTURE): the compilers, the target's headers and
# libraries, and static linking, so that the tests run with no target
# libraries to find at run time. Set landform_triplet (the compilers'),
# landform_multiarch (the packages' library folder) and landform_architecture
# (Debian's name) first.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${landform_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${landform_triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${landform_multiarch})

get_filename_component(landform_foreign ${CMAKE_CURRENT_LIST_DIR}/../build/foreign/${landform_architecture} ABSOLUTE)
if(NOT EXISTS ${landform_foreign}/.complete)
  message(FATAL_ERROR "the ${landform_architecture} test libraries are missing: "
                      "run tools/foreign-libs ${landform_architecture}")
endif()

# Headers and libraries of the target only; programs of this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${landform_triplet} ${landform_foreign})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${landform_foreign}/usr/lib/${landform_multiarch}/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${landform_foreign})
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

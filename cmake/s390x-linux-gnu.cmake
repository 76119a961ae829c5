# Cross-building for IBM Z (s390x, big-endian) with Debian's cross compiler;
# the tests run under qemu's user-mode emulator.
set(landform_triplet s390x-linux-gnu)
set(landform_multiarch s390x-linux-gnu)
set(landform_architecture s390x)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/foreign-libs.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x)

# Building for 32-bit x86 with Debian's cross compiler; this machine runs the
# tests itself. Double arithmetic in SSE2, as the reals require: the x87
# would keep intermediate results wider than a double.
set(landform_triplet i686-linux-gnu)
set(landform_multiarch i386-linux-gnu)
set(landform_architecture i386)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/foreign-libs.cmake)
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")

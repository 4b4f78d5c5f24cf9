# The x86 (32-bit) build on an x86-64 Debian machine: clang 16 with -m32,
# on gcc's 32-bit multilib run-time (crt files, libstdc++), against Debian's
# i386 packages, which scripts/install-deps.sh --x86 installs. clang builds
# the tree faster than gcc (6:04 against 7:08 in a cold two-core run),
# and the x86-64 build stays gcc's, so both compilers see every source. Its
# programs run on the machine's own kernel where it runs i386 programs, and
# under user-mode emulation (qemu-i386 -L /, started explicitly) where not.
#   cmake -S . -B build/x86 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i386-linux-gnu.cmake
# Offsets and file sizes are 64-bit everywhere (logs above 2 GiB); time_t
# stays 32-bit, the ABI of Debian's i386 libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_C_COMPILER clang-16)
set(CMAKE_CXX_COMPILER clang++-16)
# Floating point in SSE2, as in the x86-64 build, so that both compute the
# same bits (x87's extended precision would round differently) and the
# spectra's vector kernels keep their registers; every x86 processor of the
# last twenty years has it. operator new aligns to 16 bytes, as i386 glibc's
# malloc does and gcc assumes there; clang assumes 8 unless told, and the
# spectra's twiddle tables rely on 16.
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse -D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse -fnew-alignment=16 -D_FILE_OFFSET_BITS=64")
# An x86-64 kernel with its 32-bit personality runs the build's programs
# itself, twelve times as fast as the emulator; one without (IA32 emulation
# left out or turned off) runs them under qemu-i386. The 32-bit loader is
# such a program.
execute_process(COMMAND /lib/ld-linux.so.2 --version RESULT_VARIABLE _velmora_i386_runs
                OUTPUT_QUIET ERROR_QUIET)
if(NOT _velmora_i386_runs EQUAL 0)
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 -L /)
endif()

# The toolkit's i386 configuration script.
set(wxWidgets_CONFIG_EXECUTABLE /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/wx/config/gtk3-unicode-3.2)

# matio: Debian's i386 development package cannot stand beside the amd64
# HDF5 headers, so the build takes matio's headers (architecture-free, the
# same release) from the amd64 libmatio-dev and links the i386 run-time
# library through a pkg-config file and a link of its own, found first.
# The compiler checks (try_compile) read this file again in folders of their
# own and need no pkg-config: the build's folder is kept.
get_property(_velmora_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(_velmora_in_try_compile)
  return()
endif()
set(_velmora_matio_dir ${CMAKE_BINARY_DIR}/i386-matio)
set(_velmora_matio_library /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/libmatio.so.11)
if(EXISTS ${_velmora_matio_library} AND EXISTS /usr/include/matio_pubconf.h)
  file(STRINGS /usr/include/matio_pubconf.h _velmora_matio_version
       REGEX "^#define MATIO_VERSION_STR ")
  string(REGEX REPLACE ".*\"(.*)\".*" "\\1" _velmora_matio_version "${_velmora_matio_version}")
  file(MAKE_DIRECTORY ${_velmora_matio_dir}/lib)
  file(CREATE_LINK ${_velmora_matio_library} ${_velmora_matio_dir}/lib/libmatio.so SYMBOLIC)
  file(WRITE ${_velmora_matio_dir}/matio.pc
       "libdir=${_velmora_matio_dir}/lib\n"
       "Name: MATIO\n"
       "Description: matio headers of the amd64 package, libmatio11:i386's library\n"
       "Version: ${_velmora_matio_version}\n"
       "Libs: -L\${libdir} -lmatio\n"
       "Cflags:\n")
endif()
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_LIBDIR}
    "${_velmora_matio_dir}:/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig:/usr/share/pkgconfig")

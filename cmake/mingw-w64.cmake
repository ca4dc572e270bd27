# Cross-builds the Windows executable on Debian with mingw-w64:
#   cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DQUELLIN_TESTS=OFF
# The result is one self-contained .exe: the C and C++ runtimes and winpthreads
# are linked in statically, so no DLL has to travel with it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The -posix flavour implements std::thread and std::mutex on winpthreads,
# which the networking library needs.
set(QUELLIN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUELLIN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUELLIN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUELLIN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUELLIN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# In C++23 mode g++ 12 emits std::type_info::operator== as an inline
# function wherever it is not inlined, while the static libstdc++ of mingw-w64
# defines it as an ordinary function too, so the link finds it twice. Both
# compare the type names. A copy of libstdc++.a in which that one symbol is
# weak lets ours win; any other duplicate still fails the link.
set(QUELLIN_TYPE_INFO_EQUALS _ZNKSt9type_infoeqERKS_)
set(QUELLIN_LIBSTDCXX_DIR ${CMAKE_BINARY_DIR}/mingw-libstdc++)
if(NOT EXISTS ${QUELLIN_LIBSTDCXX_DIR}/libstdc++.a)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.a
                  OUTPUT_VARIABLE QUELLIN_LIBSTDCXX OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  file(MAKE_DIRECTORY ${QUELLIN_LIBSTDCXX_DIR})
  execute_process(COMMAND ${QUELLIN_MINGW_PREFIX}-objcopy --weaken-symbol=${QUELLIN_TYPE_INFO_EQUALS}
                          ${QUELLIN_LIBSTDCXX} ${QUELLIN_LIBSTDCXX_DIR}/libstdc++.a COMMAND_ERROR_IS_FATAL ANY)
endif()

# One self-contained executable that says it needs Windows Vista (6.0), the
# oldest system whose functions it calls.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -static-libgcc -static-libstdc++ -L${QUELLIN_LIBSTDCXX_DIR} \
-Wl,--major-subsystem-version,6,--minor-subsystem-version,0,--major-os-version,6,--minor-os-version,0")
# The shipped build carries no symbol tables (about 2.0 MB down to 1.2 MB).
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-s")

# Boost's Asio and Beast are header-only and the same for every target, so the
# host's Debian headers serve. Adding /usr/include itself would put the host's
# C library headers in front of mingw's; a folder that holds only a link to
# the boost folder keeps them out.
set(QUELLIN_BOOST_ONLY_INCLUDE ${CMAKE_BINARY_DIR}/boost-only-include)
if(NOT EXISTS ${QUELLIN_BOOST_ONLY_INCLUDE}/boost/version.hpp)
  file(MAKE_DIRECTORY ${QUELLIN_BOOST_ONLY_INCLUDE})
  file(CREATE_LINK /usr/include/boost ${QUELLIN_BOOST_ONLY_INCLUDE}/boost SYMBOLIC)
endif()
set(Boost_NO_BOOST_CMAKE ON CACHE BOOL "")
set(Boost_INCLUDE_DIR ${QUELLIN_BOOST_ONLY_INCLUDE} CACHE PATH "")

# Cross build for 64-bit Windows with Debian's mingw-w64 (GCC 12). The -posix compilers carry the
# winpthreads thread model, without which std::thread and std::mutex are missing.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QM_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QM_MINGW_TRIPLE}-windres)

# The static Windows libraries that scripts/windows-deps builds; it prints this prefix.
set(QM_WIN_PREFIX "$ENV{QM_WIN_PREFIX}" CACHE PATH "Prefix of the Windows libraries (scripts/windows-deps)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QM_WIN_PREFIX)

set(CMAKE_FIND_ROOT_PATH ${QM_WIN_PREFIX} /usr/${QM_MINGW_TRIPLE})
set(CMAKE_PREFIX_PATH ${QM_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the prefix's files only, never the build host's.
set(ENV{PKG_CONFIG_LIBDIR} "${QM_WIN_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# The prefix holds static libraries only.
set(OPENSSL_USE_STATIC_LIBS TRUE)

# The programs run on machines without the MinGW runtime DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Test programs and configure checks run under Wine.
get_filename_component(QM_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QM_WINE_RUN})

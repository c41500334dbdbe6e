// Compiled, never run, by ToolchainReport.cmake: each string names a library
// of the toolchain by its own version macros, and is read back from the
// object file as text.
#include <cstddef>
#include <cstdio>

#define LIFETIMES_TEXT(x) #x
#define LIFETIMES_VALUE(x) LIFETIMES_TEXT(x)
#define LIFETIMES_REPORT(what, name) "lifetimes-toolchain-report " what " " name

#if defined(_LIBCPP_VERSION)
#define LIFETIMES_CXX_LIBRARY "libc++ " LIFETIMES_VALUE(_LIBCPP_VERSION)
#elif defined(_GLIBCXX_RELEASE)
#define LIFETIMES_CXX_LIBRARY "libstdc++ " LIFETIMES_VALUE(_GLIBCXX_RELEASE)
#elif defined(__GLIBCXX__)
#define LIFETIMES_CXX_LIBRARY "libstdc++ " LIFETIMES_VALUE(__GLIBCXX__)
#else
#define LIFETIMES_CXX_LIBRARY "unknown"
#endif

#if defined(__MINGW64_VERSION_MAJOR) && defined(_UCRT)
#define LIFETIMES_WINDOWS_RUNTIME "ucrt"
#else
#define LIFETIMES_WINDOWS_RUNTIME "msvcrt"
#endif

#if defined(__MINGW64_VERSION_MAJOR)
#define LIFETIMES_C_LIBRARY                                                    \
    "mingw-w64 " LIFETIMES_VALUE(__MINGW64_VERSION_MAJOR) "." LIFETIMES_VALUE( \
        __MINGW64_VERSION_MINOR) " with " LIFETIMES_WINDOWS_RUNTIME
#elif defined(__EMSCRIPTEN__) && defined(__EMSCRIPTEN_major__)
#define LIFETIMES_C_LIBRARY                                                  \
    "emscripten " LIFETIMES_VALUE(__EMSCRIPTEN_major__) "." LIFETIMES_VALUE( \
        __EMSCRIPTEN_minor__) "." LIFETIMES_VALUE(__EMSCRIPTEN_tiny__)
#elif defined(__wasi__)
#define LIFETIMES_C_LIBRARY "wasi-libc"
#elif defined(__GLIBC__)
#define LIFETIMES_C_LIBRARY "glibc " LIFETIMES_VALUE(__GLIBC__) "." LIFETIMES_VALUE(__GLIBC_MINOR__)
#else
#define LIFETIMES_C_LIBRARY "unknown"
#endif

extern const char lifetimes_cxx_library[];
extern const char lifetimes_c_library[];
const char lifetimes_cxx_library[] = LIFETIMES_REPORT("c++-library", LIFETIMES_CXX_LIBRARY);
const char lifetimes_c_library[] = LIFETIMES_REPORT("c-library", LIFETIMES_C_LIBRARY);

// Loading a library when first needed: a library the system has gives its functions, a missing
// library or function is null with the Windows error code, and the library can be let go again.
#include <gtest/gtest.h>

#include <string>

#include "platform/shared_library.h"

namespace {

#ifdef _WIN32
constexpr const char* kSystemLibrary = "kernel32.dll";
constexpr const char* kSystemFunction = "GetTickCount64";
constexpr const char* kMissingLibrary = "rd-no-such-library.dll";
#else
constexpr const char* kSystemLibrary = "libc.so.6";
constexpr const char* kSystemFunction = "clock_gettime";
constexpr const char* kMissingLibrary = "librd-no-such-library.so.1";
#endif

struct LibraryCase
{
    const char* name;
    const char* library;
    const char* function;
    bool loads;
    bool found;
};

const LibraryCase kCases[] = {
    {"SystemLibraryAndItsFunction", kSystemLibrary, kSystemFunction, true, true},
    {"SystemLibraryWithoutTheFunction", kSystemLibrary, "rd_no_such_function", true, false},
    {"MissingLibrary", kMissingLibrary, kSystemFunction, false, false},
};

class SharedLibrary : public ::testing::TestWithParam<LibraryCase>
{
};

TEST_P(SharedLibrary, LoadsAndFindsOrSaysWhyNot)
{
    const LibraryCase& c = GetParam();
    SetLastError(0);
    HMODULE library = LoadLibraryA(c.library);
    ASSERT_EQ(library != nullptr, c.loads);
    if (!c.loads) {
        EXPECT_EQ(GetLastError(), 126u); // ERROR_MOD_NOT_FOUND
        return;
    }
    FARPROC found = GetProcAddress(library, c.function);
    EXPECT_EQ(found != nullptr, c.found);
    if (!c.found) {
        EXPECT_EQ(GetLastError(), 127u); // ERROR_PROC_NOT_FOUND
    }
    EXPECT_TRUE(FreeLibrary(library));
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedLibrary, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace

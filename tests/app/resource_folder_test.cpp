// Where the program finds its skins: the "resource" folder beside the executable, else (on Linux
// only) the installed data folder <prefix>/share/remote-diagnostic for an executable in
// <prefix>/bin or <prefix>/lib/remote-diagnostic; a folder counts only when it holds the main skin
// and the message file. Each layout row says what Linux and what Windows find in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/resource_folder.h"
#include "platform/directory.h"
#include "tests/support/test_platform.h"

namespace fs = std::filesystem;

namespace {

// Builds each layout of a table as real folders in a temporary directory and compares what
// FindResourceFolder returns for the executable's folder with the row's column for the running
// platform. The fixture makes and removes the directory, Put fills it, and the parameterised test
// has to finish the layout before it calls the lookup. A separate test passes literal paths to
// ResourceFolderCandidates, which checks the order of the places without creating any folder.
struct LayoutCase
{
    const char* name;
    const char* executableFolder; // below the test's folder
    std::vector<std::string> skinFolders; // folders holding skin.xml and messages.xml
    std::vector<std::string> partialFolders = {}; // folders holding messages.xml only
    // Both result columns must be set in a row: a pointer left out of the initializer is null, and
    // the test dereferences the one for its platform. Rows name the members in declaration order,
    // as designated initializers require.
    const char* found; // below the test's folder; empty: none
    const char* foundOnWindows; // the same on Windows, which looks beside the program only
};

const LayoutCase kLayoutCases[] = {
    {.name = "beside_the_executable",
     .executableFolder = "build/bin",
     .skinFolders = {"build/bin/resource"},
     .found = "build/bin/resource",
     .foundOnWindows = "build/bin/resource"},
    {.name = "installed_bin",
     .executableFolder = "usr/bin",
     .skinFolders = {"usr/share/remote-diagnostic"},
     .found = "usr/share/remote-diagnostic",
     .foundOnWindows = ""},
    {.name = "installed_lib",
     .executableFolder = "usr/lib/remote-diagnostic",
     .skinFolders = {"usr/share/remote-diagnostic"},
     .found = "usr/share/remote-diagnostic",
     .foundOnWindows = ""},
    {.name = "beside_comes_first",
     .executableFolder = "usr/bin",
     .skinFolders = {"usr/bin/resource", "usr/share/remote-diagnostic"},
     .found = "usr/bin/resource",
     .foundOnWindows = "usr/bin/resource"},
    {.name = "folder_without_the_skin_does_not_count",
     .executableFolder = "usr/bin",
     .skinFolders = {"usr/share/remote-diagnostic"},
     .partialFolders = {"usr/bin/resource"},
     .found = "usr/share/remote-diagnostic",
     .foundOnWindows = ""},
    {.name = "neither",
     .executableFolder = "opt/rd/bin",
     .skinFolders = {},
     .partialFolders = {"opt/rd/bin/resource"},
     .found = "",
     .foundOnWindows = ""},
};

class ResourceFolderTest : public ::testing::TestWithParam<LayoutCase>
{
protected:
    void SetUp() override
    {
        // The random suffix keeps test runs that share the temporary directory out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("rd_resource_" + std::to_string(std::random_device {}()));
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        // With an error code, remove_all does not throw, so a leftover that cannot be deleted does
        // not fail the test.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // The folder is created first because ofstream does not create missing parents.
    void Put(const std::string& folder, const char* name)
    {
        fs::create_directories(dir_ / folder);
        std::ofstream(dir_ / folder / name) << "<x/>";
    }
    fs::path dir_;
};

TEST_P(ResourceFolderTest, FirstFolderThatHoldsTheSkinsIsTaken)
{
    const LayoutCase& c = GetParam();
    for (const std::string& folder : c.skinFolders) {
        Put(folder, "skin.xml");
        Put(folder, "messages.xml");
    }
    for (const std::string& folder : c.partialFolders)
        Put(folder, "messages.xml");
    fs::create_directories(dir_ / c.executableFolder);
    // The rows use "/", so make_preferred turns it into "\" on Windows. The path ends with a
    // separator, the same form the candidate test below passes in.
    std::wstring instance = (dir_ / c.executableFolder).make_preferred().wstring() + kPathSeparator;

    const char* expected = rd_test::kOnWindows ? c.foundOnWindows : c.found;
    std::wstring found = FindResourceFolder(instance);
    // The empty result needs its own branch: dir_ / "" is still a path to the test's folder and
    // would not equal an empty answer.
    if (*expected == '\0')
        EXPECT_TRUE(found.empty()) << fs::path(found).string();
    else
        EXPECT_EQ(fs::path(found), (dir_ / expected).make_preferred());
}

INSTANTIATE_TEST_SUITE_P(Layouts, ResourceFolderTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ResourceFolderCandidatesTest, BesideTheExecutableThenTheInstalledDataFolder)
{
    if (rd_test::kOnWindows) {
        EXPECT_EQ(ResourceFolderCandidates(L"C:\\Program Files\\Remote Diagnostic\\"),
                  (std::vector<std::wstring> {L"C:\\Program Files\\Remote Diagnostic\\resource"}));
        EXPECT_EQ(ResourceFolderCandidates(L"C:\\tools\\bin\\"),
                  (std::vector<std::wstring> {L"C:\\tools\\bin\\resource"}))
            << "no installed data folder on Windows";
    } else {
        // An executable in /usr/lib/remote-diagnostic is two levels below the prefix and one in
        // /usr/local/bin is one level below it, so the two calls cover both depths.
        EXPECT_EQ(
            ResourceFolderCandidates(L"/usr/lib/remote-diagnostic/"),
            (std::vector<std::wstring> {L"/usr/lib/remote-diagnostic/resource", L"/usr/share/remote-diagnostic"}));
        EXPECT_EQ(ResourceFolderCandidates(L"/usr/local/bin/"),
                  (std::vector<std::wstring> {L"/usr/local/bin/resource", L"/usr/local/share/remote-diagnostic"}));
    }
    EXPECT_TRUE(ResourceFolderCandidates(L"").empty()) << "no folder of its own, nothing to look in";
}

} // namespace

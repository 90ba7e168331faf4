// Network number to network ID with the controller address from the planet file, without a server.
// Then files that are no planet in its place: FIFOs, devices and a bounded child process are POSIX
// things, so those rows are Linux's; the Windows build runs the table.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <ostream>
#include <vector>

#ifndef _WIN32
#include "tests/support/bounded_child.h"
#endif
#include "tests/support/row_name.h"
#include "vpn/zt_network_manager.h"

namespace {

class PlanetFolder
{
public:
    PlanetFolder()
    {
        // One folder of the temporary folder's own: a row's test name holds a '/', which would
        // make a folder inside another that the removal leaves behind.
        dir_ = std::filesystem::temp_directory_path()
            / ("vpn-expand-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
               + RowName(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
    }
    ~PlanetFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // A planet of `size` bytes with 01 23 45 67 89 from offset 178 on (as far as the size allows).
    std::string Write(size_t size)
    {
        std::vector<char> bytes(size, '\x5a');
        const unsigned char controller[5] = {0x01, 0x23, 0x45, 0x67, 0x89};
        for (size_t i = 0; i < 5 && 178 + i < size; ++i)
            bytes[178 + i] = static_cast<char>(controller[i]);
        std::string path = (dir_ / ("planet-" + std::to_string(size))).string();
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string Missing() const { return (dir_ / "no-planet").string(); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    const std::filesystem::path& Dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

struct ExpandCase
{
    const char* name;
    const char* text;
    size_t planetSize; // 0: no planet file
    const char* expected;
};

const ExpandCase kCases[] = {
    {"first network", "00000001", 336, "0123456789000001"},
    {"eight digits", "12345678", 336, "0123456789bc614e"},
    {"only the low 24 bits count", "99999999", 336, "0123456789f5e0ff"}, // only the low 24 bits count
    // Eight characters that are not all digits name no network (read as a number they would name
    // one the user never typed: "-0000001" the last of the controller's, "abcdefgh" the first).
    {"minus sign", "-0000001", 336, ""},
    {"letters", "abcdefgh", 336, ""},
    {"leading space", " 0000012", 336, ""},
    {"plus sign", "+0000012", 336, ""},
    {"trailing letter", "0000012x", 336, ""},
    {"trailing line feed", "0000001\n", 336, ""},
    {"planet of 180 bytes fails the size test", "00000001", 180, ""}, // size test fails
    {"planet of 181 bytes read falls short", "00000001", 181, ""}, // passes the size test, read falls short
    {"planet of 182 bytes read falls short", "00000001", 182, ""},
    {"planet of 183 bytes is enough", "00000001", 183, "0123456789000001"},
    {"no planet file", "00000001", 0, ""},
    {"network ID comes back unchanged", "0123456789abcdef", 336,
     "0123456789abcdef"}, // other lengths come back unchanged
    {"network ID comes back unchanged without a planet", "0123456789abcdef", 0, "0123456789abcdef"},
    {"seven digits come back unchanged", "1234567", 0, "1234567"},
    {"empty", "", 336, ""},
};

void PrintTo(const ExpandCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExpandNetworkId : public ::testing::TestWithParam<ExpandCase>
{
};

TEST_P(ExpandNetworkId, Table)
{
    std::filesystem::path dir;
    {
        PlanetFolder folder;
        dir = folder.Dir();
        const ExpandCase& c = GetParam();
        std::string planet = c.planetSize ? folder.Write(c.planetSize) : folder.Missing();
        EXPECT_EQ(ZTNetworkManager::expandNetworkId(c.text, planet), c.expected)
            << "text '" << c.text << "' planet size " << c.planetSize;
    }
    EXPECT_EQ((dir.parent_path() / "").lexically_normal(),
              (std::filesystem::temp_directory_path() / "").lexically_normal())
        << "a folder inside another: " << dir;
    EXPECT_FALSE(std::filesystem::exists(dir)) << "left behind: " << dir;
}

INSTANTIATE_TEST_SUITE_P(Cases, ExpandNetworkId, ::testing::ValuesIn(kCases), ByRowName());

#ifndef _WIN32

// Something else than a planet file in its place: refused at once, without waiting for a writer
// or reading without end; the number is then not expanded.
struct HostilePlanetCase
{
    const char* name;
    bool (*make)(const std::string& path);
};

void PrintTo(const HostilePlanetCase& c, std::ostream* out)
{
    *out << c.name;
}

const HostilePlanetCase kHostilePlanets[] = {
    {.name = "FifoWithoutAWriter", .make = [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }},
    {.name = "Directory", .make = [](const std::string& path) { return std::filesystem::create_directory(path); }},
    {.name = "Device", .make = [](const std::string& path) { return symlink("/dev/zero", path.c_str()) == 0; }},
    {.name = "FarLargerThanAPlanet",
     .make =
         [](const std::string& path) {
             std::ofstream(path).close();
             return truncate(path.c_str(), 1L << 30) == 0; // sparse: no disk space taken
         }},
};

class HostilePlanet : public ::testing::TestWithParam<HostilePlanetCase>
{
};

TEST_P(HostilePlanet, IsRefusedWithoutWaiting)
{
    PlanetFolder folder;
    const std::string planet = folder.Path("planet");
    ASSERT_TRUE(GetParam().make(planet));
    const rd_test::ChildOutcome expanded = rd_test::RunInBoundedChild(
        [&] { return ZTNetworkManager::expandNetworkId("00000001", planet).empty() ? 0 : 1; },
        {.timeoutMs = 10000, .dataBytes = 256u << 20});
    EXPECT_TRUE(expanded.Succeeded()) << expanded.Describe() << " (exit 1: a number was expanded)";
}

INSTANTIATE_TEST_SUITE_P(Files, HostilePlanet, ::testing::ValuesIn(kHostilePlanets),
                         [](const auto& row) { return std::string(row.param.name); });
#endif

} // namespace

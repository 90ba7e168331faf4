// Where the program looks for the ZeroTier service's token and planet: the folder the service uses
// on this platform (on Windows asked of the known-folder API; a fresh Wine prefix has ProgramData
// on C:, as Windows has). Each row is a file the program opens there, checked as the full path the
// code builds from the folder and the name.
#include <gtest/gtest.h>

#include <string>

#include "platform/service_home.h"

namespace {

struct ServiceFileCase
{
    const char* name;
    const char* file;
    const char* linuxPath;
    const char* windowsPath;
};

class ZeroTierServiceFileTest : public ::testing::TestWithParam<ServiceFileCase>
{
};

const char* ExpectedPath(const ServiceFileCase& row)
{
#ifdef _WIN32
    return row.windowsPath;
#else
    return row.linuxPath;
#endif
}

} // namespace

TEST_P(ZeroTierServiceFileTest, IsTheServicesFileOnThisPlatform)
{
    EXPECT_EQ(ZeroTierServiceFile(GetParam().file), ExpectedPath(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(
    ServiceFiles, ZeroTierServiceFileTest,
    ::testing::Values(ServiceFileCase {"token", "authtoken.secret", "/var/lib/zerotier-one/authtoken.secret",
                                       "C:\\ProgramData\\ZeroTier\\One\\authtoken.secret"},
                      ServiceFileCase {"planet", "planet", "/var/lib/zerotier-one/planet",
                                       "C:\\ProgramData\\ZeroTier\\One\\planet"}),
    [](const ::testing::TestParamInfo<ServiceFileCase>& row) { return std::string(row.param.name); });

TEST(ZeroTierServiceFile, NamesAFileInsideTheFolder)
{
    const std::string folder = ZeroTierServiceFolder();
    const std::string planet = ZeroTierServiceFile("planet");
    ASSERT_FALSE(folder.empty());
    ASSERT_GT(planet.size(), folder.size() + 1);
    EXPECT_EQ(planet.substr(0, folder.size()), folder);
    EXPECT_EQ(planet.substr(folder.size() + 1), "planet");
    EXPECT_TRUE(planet[folder.size()] == '/' || planet[folder.size()] == '\\');
}

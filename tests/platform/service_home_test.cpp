// Where the program looks for the ZeroTier service's token and planet: the folder the service uses
// on this platform (on Windows asked of the known-folder API; a fresh Wine prefix has ProgramData
// on C:, as Windows has).
#include <gtest/gtest.h>

#include "platform/service_home.h"

TEST(ZeroTierServiceFolder, IsWhereThePlatformsServiceKeepsItsFiles)
{
    EXPECT_EQ(ZeroTierServiceFolder(), RD_EXPECTED_SERVICE_FOLDER);
}

TEST(ZeroTierServiceFile, NamesAFileInsideThatFolder)
{
    const std::string folder = ZeroTierServiceFolder();
    const std::string planet = ZeroTierServiceFile("planet");
    ASSERT_GT(planet.size(), folder.size() + 1);
    EXPECT_EQ(planet.substr(0, folder.size()), folder);
    EXPECT_EQ(planet.substr(folder.size() + 1), "planet");
    EXPECT_TRUE(planet[folder.size()] == '/' || planet[folder.size()] == '\\');
}

// The settings file in the settings folder ($XDG_CONFIG_HOME/remote-diagnostic on this platform):
// the language index at start-up, the folder rule, the file created with the first write, the
// 260-character path limit reported once, a working directory that plays no part, and the
// single-instance check.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "app/language_index.h"
#include "app/message_table.h"
#include "app/settings.h"
#include "app/single_instance.h"
#include "tests/support/file_text.h"
#include "toolkit/core/multi_language_string_store.h"
#include "toolkit/core/resource_path.h"

namespace fs = std::filesystem;

namespace {

using rd_test::ReadFile;

// An environment variable set for one test and restored afterwards (unset when value is empty).
class ScopedEnv
{
public:
    ScopedEnv(const char* name, std::optional<std::string> value)
        : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Runs each test with a settings folder of its own (XDG_CONFIG_HOME below a fresh folder) and a
// working directory elsewhere, which must never be written.
class SettingsFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("rd_settings_" + std::to_string(std::random_device {}()));
        fs::create_directories(dir_ / "work");
        fs::current_path(dir_ / "work");
        config_.emplace("XDG_CONFIG_HOME", (dir_ / "config").string());
        previousIndex_ = GetCurrentLanguageIndex();
    }
    void TearDown() override
    {
        SetCurrentLanguageIndex(previousIndex_);
        fs::current_path(previous_);
        config_.reset();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    fs::path File() const { return dir_ / "config" / "remote-diagnostic" / "setting.ini"; }
    static void WriteFile(const fs::path& path, const std::string& text)
    {
        if (!path.parent_path().empty())
            fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    // Points XDG_CONFIG_HOME at a folder below dir_ whose path makes the settings path exactly
    // length characters long.
    void ConfigFolderForPathOfLength(size_t length)
    {
        const size_t tail = std::string("/remote-diagnostic/setting.ini").size();
        fs::path path = fs::canonical(dir_);
        while (path.native().size() + tail < length) {
            size_t room = length - tail - path.native().size(); // with the separator
            size_t part = std::min<size_t>(room - 1, 100);
            if (room - 1 - part == 1)
                --part; // a separator alone cannot follow
            path /= std::string(part, 'd');
        }
        ASSERT_EQ(path.native().size() + tail, length);
        config_.reset();
        config_.emplace("XDG_CONFIG_HOME", path.string());
    }

    fs::path previous_;
    fs::path dir_;
    std::optional<ScopedEnv> config_;
    int previousIndex_ = 0;
};

struct IndexCase
{
    const char* name;
    const char* settings; // nullptr: no settings file
    int index;
};

const IndexCase kIndexCases[] = {
    {"NoFileGivesEnglish", nullptr, 0},
    {"Chinese", "[PREFER]\nLanguageIndex=1\n", 1},
    {"OtherValueKeptAsIs", "[PREFER]\nLanguageIndex=2\n", 2},
    {"TextGivesZero", "[PREFER]\nLanguageIndex=chinese\n", 0},
    {"NoSectionGivesZero", "[OTHER]\nLanguageIndex=1\n", 0},
};

class StartupIndex : public SettingsFolder, public ::testing::WithParamInterface<IndexCase>
{
};

TEST_P(StartupIndex, ReadsTheSettingsFolderFileAndNeverWritesIt)
{
    const IndexCase& c = GetParam();
    if (c.settings != nullptr)
        WriteFile(File(), c.settings);
    SetCurrentLanguageIndex(-7);
    LoadLanguageIndexFromSettings();
    EXPECT_EQ(GetCurrentLanguageIndex(), c.index);
    if (c.settings == nullptr)
        EXPECT_FALSE(fs::exists(File().parent_path())) << "start-up must not create the settings folder";
    else
        EXPECT_EQ(ReadFile(File()), c.settings);
}

INSTANTIATE_TEST_SUITE_P(Settings, StartupIndex, ::testing::ValuesIn(kIndexCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Where the settings file is: XDG_CONFIG_HOME when it is an absolute path, else HOME's .config;
// never the working directory.
struct FolderCase
{
    const char* name;
    std::optional<std::string> xdgConfigHome; // relative to the test's folder when not absolute
    bool xdgIsAbsolute = false;
    const char* expected; // below the test's folder
};

const FolderCase kFolderCases[] = {
    {.name = "xdg_config_home",
     .xdgConfigHome = "xdg",
     .xdgIsAbsolute = true,
     .expected = "xdg/remote-diagnostic/setting.ini"},
    {.name = "unset_uses_home",
     .xdgConfigHome = std::nullopt,
     .expected = "home/.config/remote-diagnostic/setting.ini"},
    {.name = "empty_uses_home", .xdgConfigHome = "", .expected = "home/.config/remote-diagnostic/setting.ini"},
    {.name = "relative_is_ignored",
     .xdgConfigHome = "xdg",
     .xdgIsAbsolute = false,
     .expected = "home/.config/remote-diagnostic/setting.ini"},
};

class SettingsFolderRule : public SettingsFolder, public ::testing::WithParamInterface<FolderCase>
{
};

TEST_P(SettingsFolderRule, FileLiesInTheXdgConfigFolderAndAppearsWithTheFirstWrite)
{
    const FolderCase& c = GetParam();
    const fs::path base = fs::canonical(dir_);
    std::optional<std::string> xdg = c.xdgConfigHome;
    if (xdg && c.xdgIsAbsolute)
        xdg = (base / *xdg).string();
    config_.reset();
    config_.emplace("XDG_CONFIG_HOME", xdg);
    ScopedEnv home("HOME", (base / "home").string());

    std::wstring path;
    ASSERT_TRUE(GetSettingsPath(path));
    EXPECT_EQ(fs::path(path), base / c.expected);
    EXPECT_EQ(ReadLanguageIndexSetting(), 0);
    EXPECT_FALSE(fs::exists(fs::path(path).parent_path())) << "a read creates nothing";

    ASSERT_TRUE(WriteLanguageIndexSetting(1)) << "the first write creates the folder and the file";
    EXPECT_EQ(ReadFile(base / c.expected), "[PREFER]\nLanguageIndex=1\n");
    EXPECT_EQ(fs::status(fs::path(path).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(ReadLanguageIndexSetting(), 1);
    EXPECT_TRUE(fs::is_empty(dir_ / "work")) << "the working directory is not written";
}

INSTANTIATE_TEST_SUITE_P(Folders, SettingsFolderRule, ::testing::ValuesIn(kFolderCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SettingsFolder, SettingsComeFromTheSettingsFolderAndMessagesFromTheResourceFolder)
{
    // A "program folder" with its own settings file and resource folder, and a working
    // directory with one: neither is read.
    fs::path program = dir_ / "program";
    WriteFile(program / "setting.ini", "[PREFER]\nLanguageIndex=1\n");
    WriteFile("setting.ini", "[PREFER]\nLanguageIndex=1\n");
    WriteFile(program / "resource" / "messages.xml",
              "<Messages><ENG><IDS_42>running</IDS_42></ENG><CHS><IDS_42>\xE6\xAD\xA3</IDS_42></CHS></Messages>");

    multi_language_string_store::ClearForTesting();
    LoadLanguageIndexFromSettings();
    resource_path::SetResourcePath((program / "resource").wstring());
    EXPECT_TRUE(loadMessageTable());
    resource_path::SetResourcePath(L"");
    std::wstring text;
    ASSERT_TRUE(multi_language_string_store::Get(42, text));
    EXPECT_EQ(text, L"running") << "a settings file outside the settings folder must not be read";
}

TEST_F(SettingsFolder, PathOfExactly259CharactersFits)
{
    // 259 characters and the terminator make the 260 of the limit.
    ConfigFolderForPathOfLength(259);
    std::wstring path;
    ASSERT_TRUE(GetSettingsPath(path));
    EXPECT_EQ(path.size(), 259u);
    ASSERT_TRUE(WriteLanguageIndexSetting(1));
    EXPECT_EQ(ReadLanguageIndexSetting(), 1);
}

TEST_F(SettingsFolder, LongerPathIsNotUsedAtAllAndSaidOnceOnStderr)
{
    ConfigFolderForPathOfLength(260);
    std::wstring path = L"unchanged";
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(GetSettingsPath(path));
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(ReadLanguageIndexSetting(), 0);
    EXPECT_FALSE(WriteLanguageIndexSetting(0));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("remote-diagnostic/setting.ini is longer than the 259 characters"), std::string::npos) << said;
    EXPECT_EQ(said.find("setting.ini"), said.rfind("setting.ini")) << "said once, not at every use:\n" << said;
    EXPECT_FALSE(fs::exists(dir_ / "d")) << "nothing is created for a path that is not used";
}

TEST(InstancePath, IsTheFolderOfTheExecutable)
{
    ASSERT_TRUE(resource_path::SetInstance(nullptr));
    fs::path expected = fs::canonical("/proc/self/exe").parent_path();
    std::wstring instance = resource_path::GetInstancePath();
    ASSERT_FALSE(instance.empty());
    EXPECT_EQ(instance.back(), L'/');
    EXPECT_EQ(fs::path(instance.substr(0, instance.size() - 1)), expected);
    resource_path::SetResourcePath(instance + L"resource");
    EXPECT_EQ(resource_path::GetResourcePath(), instance + L"resource/");
    resource_path::SetResourcePath(L"");
}

TEST(SingleInstance, SecondAcquireInTheSameSessionIsRefused)
{
    EXPECT_STREQ(kSingleInstanceMutexName, L"TELIQ_REMOTE_DIAGNOSTIC_Mutex");
    std::wstring name = L"rd_app_single_instance_" + std::to_wstring(std::random_device {}());
    EXPECT_TRUE(AcquireSingleInstance(name.c_str()));
    EXPECT_FALSE(AcquireSingleInstance(name.c_str()));
    EXPECT_FALSE(AcquireSingleInstance(name.c_str())) << "the first instance keeps holding it";
}

} // namespace

// The settings file in the working directory: the language index at start-up, the 260-character
// path limit, a working directory other than the program's folder, and the single-instance check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

// Runs each test in a fresh working directory of its own; the program's folder (where the test
// binary lives) is never the working directory here.
class WorkingDirectory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("rd_settings_" + std::to_string(std::random_device {}()));
        fs::create_directories(dir_);
        fs::current_path(dir_);
        previousIndex_ = GetCurrentLanguageIndex();
    }
    void TearDown() override
    {
        SetCurrentLanguageIndex(previousIndex_);
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    static void WriteFile(const fs::path& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    // Moves into a folder below dir_ whose path is exactly length characters long.
    void EnterFolderOfLength(size_t length)
    {
        fs::path path = fs::canonical(dir_);
        while (path.native().size() + 1 < length) {
            size_t room = length - path.native().size() - 1;
            path /= std::string(std::min<size_t>(room, 100), 'd');
        }
        ASSERT_EQ(path.native().size(), length);
        fs::create_directories(path);
        fs::current_path(path);
    }

    fs::path previous_;
    fs::path dir_;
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

class StartupIndex : public WorkingDirectory, public ::testing::WithParamInterface<IndexCase>
{
};

TEST_P(StartupIndex, ReadsTheWorkingDirectorysFileAndNeverWritesIt)
{
    const IndexCase& c = GetParam();
    if (c.settings != nullptr)
        WriteFile("setting.ini", c.settings);
    SetCurrentLanguageIndex(-7);
    LoadLanguageIndexFromSettings();
    EXPECT_EQ(GetCurrentLanguageIndex(), c.index);
    if (c.settings == nullptr)
        EXPECT_FALSE(fs::exists("setting.ini")) << "start-up must not create the settings file";
    else
        EXPECT_EQ(ReadFile("setting.ini"), c.settings);
}

INSTANTIATE_TEST_SUITE_P(Settings, StartupIndex, ::testing::ValuesIn(kIndexCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(WorkingDirectory, SettingsComeFromTheWorkingDirectoryAndMessagesFromTheResourceFolder)
{
    // A "program folder" with its own settings file and resource folder, elsewhere.
    fs::path program = dir_ / "program";
    fs::create_directories(program / "resource");
    WriteFile(program / "setting.ini", "[PREFER]\nLanguageIndex=1\n");
    WriteFile(program / "resource" / "messages.xml",
              "<Messages><ENG><IDS_42>running</IDS_42></ENG><CHS><IDS_42>\xE6\xAD\xA3</IDS_42></CHS></Messages>");
    fs::path work = dir_ / "work";
    fs::create_directories(work);
    fs::current_path(work);

    std::wstring path;
    ASSERT_TRUE(GetSettingsPath(path));
    EXPECT_EQ(fs::path(path), fs::current_path() / "setting.ini");

    multi_language_string_store::ClearForTesting();
    LoadLanguageIndexFromSettings();
    resource_path::SetResourcePath((program / "resource").wstring());
    EXPECT_TRUE(loadMessageTable());
    resource_path::SetResourcePath(L"");
    std::wstring text;
    ASSERT_TRUE(multi_language_string_store::Get(42, text));
    EXPECT_EQ(text, L"running") << "the program folder's settings file must not be read";
}

TEST_F(WorkingDirectory, WritingCreatesTheFileInTheWorkingDirectory)
{
    ASSERT_TRUE(WriteLanguageIndexSetting(1));
    EXPECT_EQ(ReadFile("setting.ini"), "[PREFER]\nLanguageIndex=1\n");
    EXPECT_EQ(ReadLanguageIndexSetting(), 1);
}

TEST_F(WorkingDirectory, PathOfExactly259CharactersFits)
{
    // 259 characters and the terminator make the 260 of the limit.
    EnterFolderOfLength(259 - std::wstring(L"/setting.ini").size());
    std::wstring path;
    ASSERT_TRUE(GetSettingsPath(path));
    EXPECT_EQ(path.size(), 259u);
    ASSERT_TRUE(WriteLanguageIndexSetting(1));
    EXPECT_EQ(ReadLanguageIndexSetting(), 1);
}

TEST_F(WorkingDirectory, LongerPathIsNotUsedAtAll)
{
    EnterFolderOfLength(260 - std::wstring(L"/setting.ini").size());
    WriteFile("setting.ini", "[PREFER]\nLanguageIndex=1\n");
    std::wstring path = L"unchanged";
    EXPECT_FALSE(GetSettingsPath(path));
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(ReadLanguageIndexSetting(), 0);
    EXPECT_FALSE(WriteLanguageIndexSetting(0));
    EXPECT_EQ(ReadFile("setting.ini"), "[PREFER]\nLanguageIndex=1\n");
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

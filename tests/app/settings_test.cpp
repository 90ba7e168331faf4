// The settings file in the settings folder (Linux: $XDG_CONFIG_HOME/remote-diagnostic, where the
// working directory plays no part; Windows: the working directory at the moment of the call): the
// language index at start-up, the folder rule, the file created with the first write and nothing
// else written, the 260-character path limit reported once, and the single-instance check.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/language_index.h"
#include "app/message_table.h"
#include "app/settings.h"
#include "app/single_instance.h"
#include "platform/directory.h"
#include "tests/support/file_text.h"
#include "tests/support/row_name.h"
#include "tests/support/test_platform.h"
#include "toolkit/core/multi_language_string_store.h"
#include "toolkit/core/resource_path.h"

namespace fs = std::filesystem;

namespace {

using rd_test::kOnWindows;
using rd_test::ReadFile;

// What the settings path adds to the settings folder, and what a write of LanguageIndex 1 to a new
// file gives: the profile functions write CR LF on Windows.
const std::string kSettingsTail = kOnWindows ? "\\setting.ini" : "/remote-diagnostic/setting.ini";
const std::string kWrittenChinese = kOnWindows ? "[PREFER]\r\nLanguageIndex=1\r\n" : "[PREFER]\nLanguageIndex=1\n";

// Every regular file below folder, relative to it, in generic form.
std::vector<std::string> FilesBelow(const fs::path& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

// An environment variable set for one test and restored afterwards (unset when value is empty).
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value)
        : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        Set(name, value);
    }
    ~ScopedEnv() { Set(name_, old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    static void Set(const char* name, const std::optional<std::string>& value)
    {
#ifdef _WIN32
        _putenv_s(name, value ? value->c_str() : ""); // an empty value removes the variable there
#else
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
#endif
    }

    const char* name_;
    std::optional<std::string> old_;
};

// Runs each test in a fresh folder: a working directory "work" in it and XDG_CONFIG_HOME pointing
// at its "config". Linux keeps the settings in config/remote-diagnostic, Windows in the working
// directory; the other place must never be written.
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
    fs::path File() const
    {
        return kOnWindows ? dir_ / "work" / "setting.ini" : dir_ / "config" / "remote-diagnostic" / "setting.ini";
    }
    static void WriteFile(const fs::path& path, const std::string& text)
    {
        if (!path.parent_path().empty())
            fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    // Makes the settings folder a folder below dir_ whose path makes the settings path exactly
    // length characters long: XDG_CONFIG_HOME on Linux, the working directory on Windows.
    void SettingsFolderForPathOfLength(size_t length)
    {
        const size_t tail = kSettingsTail.size();
        fs::path path = fs::canonical(dir_);
        while (path.native().size() + tail < length) {
            size_t room = length - tail - path.native().size(); // with the separator
            size_t part = std::min<size_t>(room - 1, 100);
            if (room - 1 - part == 1)
                --part; // a separator alone cannot follow
            path /= std::string(part, 'd');
        }
        ASSERT_EQ(path.native().size() + tail, length);
        if (kOnWindows) {
            fs::create_directories(path);
            fs::current_path(path);
            return;
        }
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
    if (c.settings == nullptr) {
        EXPECT_TRUE(FilesBelow(dir_).empty()) << "start-up must not create the settings file";
        if (!kOnWindows) {
            EXPECT_FALSE(fs::exists(File().parent_path())) << "start-up must not create the settings folder";
        }
    } else {
        EXPECT_EQ(ReadFile(File()), c.settings);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, StartupIndex, ::testing::ValuesIn(kIndexCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The last network number: read back only as eight digits, so that nothing else is offered in the
// network-number dialog; a write keeps the language beside it.
struct NetworkNumberCase
{
    const char* name;
    const char* settings; // nullptr: no settings file
    const wchar_t* read; // what ReadLastNetworkNumberSetting gives
};

const NetworkNumberCase kNetworkNumberCases[] = {
    {"NoFile", nullptr, L""},
    {"EightDigits", "[PREFER]\nLanguageIndex=1\nLastNetworkNumber=12345678\n", L"12345678"},
    {"LeadingZerosKept", "[PREFER]\nLastNetworkNumber=00000001\n", L"00000001"},
    {"NineDigits", "[PREFER]\nLastNetworkNumber=123456789\n", L""},
    {"SevenDigits", "[PREFER]\nLastNetworkNumber=1234567\n", L""},
    {"Letters", "[PREFER]\nLastNetworkNumber=1234567a\n", L""},
    {"OtherSection", "[OTHER]\nLastNetworkNumber=12345678\n", L""},
};

class LastNetworkNumber : public SettingsFolder, public ::testing::WithParamInterface<NetworkNumberCase>
{
};

TEST_P(LastNetworkNumber, IsReadOnlyAsEightDigitsAndNeverCreatesTheFile)
{
    const NetworkNumberCase& c = GetParam();
    if (c.settings != nullptr)
        WriteFile(File(), c.settings);
    EXPECT_EQ(ReadLastNetworkNumberSetting(), c.read);
    if (c.settings == nullptr) {
        EXPECT_TRUE(FilesBelow(dir_).empty()) << "reading must not create the settings file";
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, LastNetworkNumber, ::testing::ValuesIn(kNetworkNumberCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SettingsFolder, LastNetworkNumberIsWrittenBesideTheLanguageAndOnlyAsEightDigits)
{
    ASSERT_TRUE(WriteLanguageIndexSetting(1));
    EXPECT_TRUE(WriteLastNetworkNumberSetting(L"00000042"));
    EXPECT_EQ(ReadLastNetworkNumberSetting(), L"00000042");
    EXPECT_TRUE(WriteLastNetworkNumberSetting(L"87654321"));
    EXPECT_EQ(ReadLastNetworkNumberSetting(), L"87654321");
    EXPECT_EQ(ReadLanguageIndexSetting(), 1) << "the language stays beside it";
}

struct WrongNumberCase
{
    const char* name;
    const wchar_t* number;
};

class WrongLastNetworkNumber : public SettingsFolder, public ::testing::WithParamInterface<WrongNumberCase>
{
};

TEST_P(WrongLastNetworkNumber, IsNotKeptAndTheLastGoodOneStays)
{
    ASSERT_TRUE(WriteLanguageIndexSetting(1));
    ASSERT_TRUE(WriteLastNetworkNumberSetting(L"00000042"));
    EXPECT_FALSE(WriteLastNetworkNumberSetting(GetParam().number));
    EXPECT_EQ(ReadLastNetworkNumberSetting(), L"00000042");
    EXPECT_EQ(ReadLanguageIndexSetting(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, WrongLastNetworkNumber,
    ::testing::Values(WrongNumberCase {"empty", L""}, WrongNumberCase {"seven_digits", L"1234567"},
                      WrongNumberCase {"nine_digits", L"123456789"}, WrongNumberCase {"with_a_space", L"1234 678"},
                      WrongNumberCase {"full_width_digits", L"\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17\uFF18"}),
    ByRowName());

// Where the settings file is. Linux: XDG_CONFIG_HOME when it is an absolute path, else HOME's
// .config; never the working directory. Windows: the working directory at the moment of the call
// (a shortcut's working directory), whatever XDG_CONFIG_HOME says.
struct FolderCase
{
    const char* name;
    bool windows; // the platform the row is about
    std::optional<std::string> xdgConfigHome; // relative to the test's folder when not absolute
    bool xdgIsAbsolute = false;
    const char* workingDirectory = "work"; // below the test's folder
    const char* expected; // below the test's folder
};

const FolderCase kFolderCases[] = {
    {.name = "xdg_config_home",
     .windows = false,
     .xdgConfigHome = "xdg",
     .xdgIsAbsolute = true,
     .expected = "xdg/remote-diagnostic/setting.ini"},
    {.name = "unset_uses_home",
     .windows = false,
     .xdgConfigHome = std::nullopt,
     .expected = "home/.config/remote-diagnostic/setting.ini"},
    {.name = "empty_uses_home",
     .windows = false,
     .xdgConfigHome = "",
     .expected = "home/.config/remote-diagnostic/setting.ini"},
    {.name = "relative_is_ignored",
     .windows = false,
     .xdgConfigHome = "xdg",
     .xdgIsAbsolute = false,
     .expected = "home/.config/remote-diagnostic/setting.ini"},
    {.name = "working_directory",
     .windows = true,
     .xdgConfigHome = "xdg",
     .xdgIsAbsolute = true,
     .expected = "work/setting.ini"},
    {.name = "another_working_directory",
     .windows = true,
     .xdgConfigHome = std::nullopt,
     .workingDirectory = "shortcut/start in",
     .expected = "shortcut/start in/setting.ini"},
};

std::vector<FolderCase> FolderCasesOfThisPlatform()
{
    std::vector<FolderCase> rows;
    std::copy_if(std::begin(kFolderCases), std::end(kFolderCases), std::back_inserter(rows),
                 [](const FolderCase& row) { return row.windows == kOnWindows; });
    return rows;
}

class SettingsFolderRule : public SettingsFolder, public ::testing::WithParamInterface<FolderCase>
{
};

TEST_P(SettingsFolderRule, FileLiesInTheSettingsFolderAndAppearsWithTheFirstWrite)
{
    const FolderCase& c = GetParam();
    const fs::path base = fs::canonical(dir_);
    std::optional<std::string> xdg = c.xdgConfigHome;
    if (xdg && c.xdgIsAbsolute)
        xdg = (base / *xdg).string();
    config_.reset();
    config_.emplace("XDG_CONFIG_HOME", xdg);
    ScopedEnv home("HOME", (base / "home").string());
    fs::create_directories(base / c.workingDirectory);
    fs::current_path(base / c.workingDirectory);

    std::wstring path;
    ASSERT_TRUE(GetSettingsPath(path));
    EXPECT_EQ(fs::path(path), base / fs::path(c.expected).make_preferred());
    EXPECT_EQ(ReadLanguageIndexSetting(), 0);
    EXPECT_TRUE(FilesBelow(dir_).empty()) << "a read creates nothing";
    if (!kOnWindows) {
        EXPECT_FALSE(fs::exists(fs::path(path).parent_path())) << "a read creates no folder";
    }

    ASSERT_TRUE(WriteLanguageIndexSetting(1)) << "the first write creates the file (and on Linux its folder)";
    EXPECT_EQ(ReadFile(base / c.expected), kWrittenChinese);
    EXPECT_EQ(FilesBelow(dir_), std::vector<std::string> {c.expected}) << "nothing else is written";
    if (!kOnWindows) {
        EXPECT_EQ(fs::status(fs::path(path).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    }
    EXPECT_EQ(ReadLanguageIndexSetting(), 1) << "the language is kept";
    SetCurrentLanguageIndex(0);
    LoadLanguageIndexFromSettings();
    EXPECT_EQ(GetCurrentLanguageIndex(), 1) << "and read at the next start";
}

INSTANTIATE_TEST_SUITE_P(Folders, SettingsFolderRule, ::testing::ValuesIn(FolderCasesOfThisPlatform()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SettingsFolder, SettingsComeFromTheSettingsFolderAndMessagesFromTheResourceFolder)
{
    // Chinese in the settings folder's file; English (2) in every other place a settings file
    // could be looked for: the program's folder beside its resources, the working directory (on
    // Linux) and the XDG folder (on Windows).
    fs::path program = dir_ / "program";
    WriteFile(program / "setting.ini", "[PREFER]\nLanguageIndex=2\n");
    WriteFile(dir_ / "work" / "setting.ini", "[PREFER]\nLanguageIndex=2\n");
    WriteFile(dir_ / "config" / "remote-diagnostic" / "setting.ini", "[PREFER]\nLanguageIndex=2\n");
    WriteFile(File(), "[PREFER]\nLanguageIndex=1\n");
    WriteFile(program / "resource" / "messages.xml",
              "<Messages><ENG><IDS_42>running</IDS_42></ENG><CHS><IDS_42>\xE6\xAD\xA3</IDS_42></CHS></Messages>");

    multi_language_string_store::ClearForTesting();
    LoadLanguageIndexFromSettings();
    EXPECT_EQ(GetCurrentLanguageIndex(), 1) << "a settings file outside the settings folder must not be read";
    resource_path::SetResourcePath((program / "resource").wstring());
    EXPECT_TRUE(loadMessageTable());
    resource_path::SetResourcePath(L"");
    std::wstring text;
    ASSERT_TRUE(multi_language_string_store::Get(42, text));
    EXPECT_EQ(text, L"\u6B63") << "the messages come from the resource folder, in the settings' language";
}

TEST_F(SettingsFolder, PathOfExactly259CharactersFits)
{
    // 259 characters and the terminator make the 260 of the limit.
    SettingsFolderForPathOfLength(259);
    std::wstring path;
    ASSERT_TRUE(GetSettingsPath(path));
    EXPECT_EQ(path.size(), 259u);
    ASSERT_TRUE(WriteLanguageIndexSetting(1));
    EXPECT_EQ(ReadLanguageIndexSetting(), 1);
}

TEST_F(SettingsFolder, LongerPathIsNotUsedAtAllAndSaidOnceOnStderr)
{
    SettingsFolderForPathOfLength(260);
    std::wstring path = L"unchanged";
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(GetSettingsPath(path));
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(ReadLanguageIndexSetting(), 0);
    EXPECT_FALSE(WriteLanguageIndexSetting(0));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(kSettingsTail + " is longer than the 259 characters"), std::string::npos) << said;
    EXPECT_EQ(said.find("setting.ini"), said.rfind("setting.ini")) << "said once, not at every use:\n" << said;
    EXPECT_TRUE(FilesBelow(dir_).empty()) << "nothing is created for a path that is not used";
    if (!kOnWindows) {
        EXPECT_FALSE(fs::exists(dir_ / "d")) << "not even the folder";
    }
}

// The folder of the executable as the system names it: /proc/self/exe on Linux, the module file
// name on Windows.
fs::path ExecutableFolder()
{
    if (!kOnWindows)
        return fs::canonical("/proc/self/exe").parent_path();
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? fs::path(std::wstring(buffer, length)).parent_path() : fs::path();
}

TEST(InstancePath, IsTheFolderOfTheExecutable)
{
    ASSERT_TRUE(resource_path::SetInstance(nullptr));
    fs::path expected = ExecutableFolder();
    ASSERT_FALSE(expected.empty());
    std::wstring instance = resource_path::GetInstancePath();
    ASSERT_FALSE(instance.empty());
    EXPECT_EQ(instance.back(), kPathSeparator);
    EXPECT_EQ(fs::path(instance.substr(0, instance.size() - 1)), expected);
    resource_path::SetResourcePath(instance + L"resource");
    EXPECT_EQ(resource_path::GetResourcePath(), instance + L"resource" + kPathSeparator);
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

// The profile functions against Windows' rules: reading (names ignore case, blanks trimmed, a
// leading decimal number, defaults for what is missing) and writing (everything else kept, the
// file replaced whole, failures reported and harmless).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile.h"
#include "tests/support/file_text.h"
#include "tests/support/row_name.h"
#include "tests/support/test_platform.h"

namespace fs = std::filesystem;

namespace {

// Runs the profile functions on real files: a test writes exact bytes to setting.ini in a folder
// of its own, calls a read or write function, then checks the value, the bytes left on disk and
// often the last error. The ProfileFile fixture holds the folder and path, and two table-driven
// suites build on it, taking one row per test. Where Windows or Wine behaves differently from the
// Linux layer, a test branches, checks through the profile functions instead, or skips. Tests that
// take permissions away rely on TearDown to give them back.
class ProfileFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The random number keeps test processes that run at the same time out of each other's
        // folder.
        dir_ = fs::temp_directory_path() / ("rd_profile_" + std::to_string(std::random_device {}()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Only the path is set here. Until a test calls Write or makes something there, the file
        // is missing, which the rows with a null content rely on.
        file_ = (dir_ / "setting.ini").wstring();
    }
    void TearDown() override
    {
        std::error_code ignored;
        // This must come before the removal: entries of a folder without write permission cannot
        // be deleted. The error_code forms keep a failed cleanup from throwing out of TearDown.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }
    void Write(const std::string& bytes) const
    {
        // Binary mode keeps "\n" and "\r\n" as given on Windows too. Opening drops any earlier
        // content, and the stream closes on return, so the bytes are in the file before a profile
        // function opens it.
        std::ofstream out(fs::path(file_), std::ios::binary);
        out << bytes;
    }
    std::string Read() const { return rd_test::ReadFile(fs::path(file_)); }
    // Gives bare file names in the order the directory iterator yields them, which is unspecified,
    // so a comparison with a fixed list suits a folder with one entry.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path dir_;
    std::wstring file_;
};

struct IntCase
{
    const char* name;
    const char* content; // nullptr: no file
    int expected; // the default is 7
};

// A result of 0 means the key was found but its value held no number ("abc", "-"), while a missing
// or empty value gives the default. 4294967298 is 2^32 + 2, so its low 32 bits leave 2. The
// prefixes choose the base: 0x10 is 16, 0o17 is 15, 0b101 is 5, and reading stops at the first
// character that is no digit of that base, so 0x1g gives 1.
const IntCase kIntCases[] = {
    {"MissingFile", nullptr, 7},
    {"EmptyFile", "", 7},
    {"Plain", "[PREFER]\nLanguageIndex=1\n", 1},
    {"NamesIgnoreCase", "[prefer]\nlanguageINDEX=1\n", 1},
    {"BlanksTrimmed", "  [ PREFER ]  \n\t LanguageIndex \t=   42  \n", 42},
    {"CrLf", "[PREFER]\r\nLanguageIndex=3\r\n", 3},
    {"NoFinalLineBreak", "[PREFER]\nLanguageIndex=4", 4},
    {"ByteOrderMark", "\xEF\xBB\xBF[PREFER]\nLanguageIndex=5\n", 5},
    {"LeadingNumberTaken", "[PREFER]\nLanguageIndex=12abc\n", 12},
    {"NegativeNumber", "[PREFER]\nLanguageIndex=-5\n", -5},
    {"PlusSign", "[PREFER]\nLanguageIndex=+6\n", 6},
    {"LeadingZeros", "[PREFER]\nLanguageIndex=007\n", 7},
    {"HexPrefix", "[PREFER]\nLanguageIndex=0x10\n", 16},
    {"OctalPrefix", "[PREFER]\nLanguageIndex=0o17\n", 15},
    {"BinaryPrefix", "[PREFER]\nLanguageIndex=0b101\n", 5},
    {"NegativeHex", "[PREFER]\nLanguageIndex=-0x10\n", -16},
    {"HexPrefixAloneGivesZero", "[PREFER]\nLanguageIndex=0x\n", 0},
    {"HexStopsAtANonDigit", "[PREFER]\nLanguageIndex=0x1g\n", 1},
    {"UnreadableGivesZero", "[PREFER]\nLanguageIndex=abc\n", 0},
    {"SignAloneGivesZero", "[PREFER]\nLanguageIndex=-\n", 0},
    {"WrapsBeyond32Bits", "[PREFER]\nLanguageIndex=4294967298\n", 2},
    {"QuotedValue", "[PREFER]\nLanguageIndex=\"9\"\n", 9},
    {"EmptyValueGivesDefault", "[PREFER]\nLanguageIndex=\n", 7},
    {"KeyWithoutEqualsGivesDefault", "[PREFER]\nLanguageIndex\n", 7},
    {"MissingSection", "[OTHER]\nLanguageIndex=1\n", 7},
    {"MissingKey", "[PREFER]\nLanguage=1\n", 7},
    {"KeyBeforeAnySection", "LanguageIndex=1\n[PREFER]\n", 7},
    {"KeyOfTheNextSection", "[PREFER]\n[NEXT]\nLanguageIndex=1\n", 7},
    {"CommentIsNoKey", "[PREFER]\n;LanguageIndex=1\n", 7},
    {"FirstOfTwoKeysWins", "[PREFER]\nLanguageIndex=1\nLanguageIndex=2\n", 1},
    {"SectionWithoutClosingBracket", "[PREFER\nLanguageIndex=8\n", 7},
    {"InvalidUtf8ElsewhereHarmless", "[A]\nx=\xFF\xFE\x80\n[PREFER]\nLanguageIndex=1\n", 1},
};

// WithParamInterface adds the row without a second ::testing::Test base, since ProfileFile already
// brings one.
class ProfileIntRead : public ProfileFile, public ::testing::WithParamInterface<IntCase>
{
};

TEST_P(ProfileIntRead, GivesTheExpectedNumber)
{
    const IntCase& c = GetParam();
    if (c.content != nullptr)
        Write(c.content);
    // The function returns an unsigned number; the cast turns 4294967291 back into the -5 the
    // table states.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(L"PREFER", L"LanguageIndex", 7, file_.c_str())), c.expected);
}

// Row names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rules, ProfileIntRead, ::testing::ValuesIn(kIntCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ProfileFile, ReadsADirectoryOrUnreadablePathAsMissing)
{
    // A directory in the file's place cannot be read as a profile, so the caller gets the default
    // instead of an error.
    fs::create_directory(fs::path(file_));
    EXPECT_EQ(GetPrivateProfileIntW(L"PREFER", L"LanguageIndex", 7, file_.c_str()), 7u);
}

TEST_F(ProfileFile, StringReadTruncatesToTheBufferAndTrimsTheDefault)
{
    Write("[S]\nk=abcdef\nq='quoted'\n");
    wchar_t buffer[4];
    // The size counts the terminator, the result does not: 4 leaves room for "abc" and the
    // terminator, and 3 comes back.
    EXPECT_EQ(GetPrivateProfileStringW(L"S", L"k", L"", buffer, 4, file_.c_str()), 3u);
    EXPECT_STREQ(buffer, L"abc");
    wchar_t big[32];
    // The enclosing single quotes are dropped, so 8 characters in the file give 6.
    EXPECT_EQ(GetPrivateProfileStringW(L"S", L"q", L"", big, 32, file_.c_str()), 6u);
    EXPECT_STREQ(big, L"quoted");
    // Trailing blanks of the default are cut, so 6 characters become 4. A null default, below,
    // acts as an empty one.
    EXPECT_EQ(GetPrivateProfileStringW(L"S", L"missing", L"dflt  ", big, 32, file_.c_str()), 4u);
    EXPECT_STREQ(big, L"dflt");
    EXPECT_EQ(GetPrivateProfileStringW(L"S", L"missing", nullptr, big, 32, file_.c_str()), 0u);
    EXPECT_STREQ(big, L"");
}

TEST_F(ProfileFile, ListsSectionsAndKeysAsDoubleTerminatedLists)
{
    Write("[A]\nx=1\ny=2\n[B]\n[a]\nz=3\n");
    wchar_t buffer[32];
    // A null section asks for the section names. The result leaves out the final terminator, so n
    // + 1 characters take it into the comparison.
    DWORD n = GetPrivateProfileStringW(nullptr, nullptr, L"", buffer, 32, file_.c_str());
    if (rd_test::UnderWine()) {
        // Wine lists a section once per header line, whatever its case; the Linux layer lists each
        // name once, ignoring case, as lookups find it. Lookups agree (below).
        EXPECT_EQ(std::wstring(buffer, n + 1), std::wstring(L"A\0B\0a\0\0", 7));
    } else {
        // The explicit length is needed because the list holds null characters: A, null, B, null
        // and the closing null make 5.
        EXPECT_EQ(std::wstring(buffer, n + 1), std::wstring(L"A\0B\0\0", 5));
    }
    // The lookup ignores case and stops at the first match, [A], so z under the later [a] is not
    // listed.
    n = GetPrivateProfileStringW(L"a", nullptr, L"", buffer, 32, file_.c_str());
    EXPECT_EQ(std::wstring(buffer, n + 1), std::wstring(L"x\0y\0\0", 5));
    // Too small: whole names that fit, the rest cut, size - 2 returned, still double-terminated.
    n = GetPrivateProfileStringW(nullptr, nullptr, L"", buffer, 4, file_.c_str());
    // The full list needs 5 characters and the buffer has 4. "A" and its null take two, and the
    // other two hold the double termination, so B has no room.
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(std::wstring(buffer, 4), std::wstring(L"A\0\0\0", 4));
}

// A null value asks for the key's removal and a null key for the whole section's. The after text
// is compared byte for byte on the Linux layer only.
struct WriteCase
{
    const char* name;
    const char* before; // nullptr: no file
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
    const char* after;
};

// A new key goes after the last entry of its section and before the blank line that parts it from
// the next one. A replaced line keeps the file's spelling of the name but loses the blanks around
// it. Added lines use the file's own line ending, so a CR LF file stays CR LF throughout.
const WriteCase kWriteCases[] = {
    {"CreatesFileSectionAndKey", nullptr, L"PREFER", L"LanguageIndex", L"1", "[PREFER]\nLanguageIndex=1\n"},
    {"ReplacesTheValue", "[PREFER]\nLanguageIndex=0\n", L"PREFER", L"LanguageIndex", L"1",
     "[PREFER]\nLanguageIndex=1\n"},
    {"KeepsTheNameSpellingOfTheFile", "[prefer]\n  languageindex = 0  \n", L"PREFER", L"LanguageIndex", L"1",
     "[prefer]\nlanguageindex=1\n"},
    {"AddsKeyAtTheEndOfItsSection", "; note\n[A]\nx=1\n\n[PREFER]\nOther=5\n\n[B]\ny=2\n", L"PREFER", L"LanguageIndex",
     L"1", "; note\n[A]\nx=1\n\n[PREFER]\nOther=5\nLanguageIndex=1\n\n[B]\ny=2\n"},
    {"AddsSectionAfterABlankLine", "[A]\nx=1\n", L"PREFER", L"LanguageIndex", L"2",
     "[A]\nx=1\n\n[PREFER]\nLanguageIndex=2\n"},
    {"FollowsCrLfFiles", "[A]\r\nx=1\r\n", L"PREFER", L"LanguageIndex", L"2",
     "[A]\r\nx=1\r\n\r\n[PREFER]\r\nLanguageIndex=2\r\n"},
    {"TerminatesAnUnterminatedLastLine", "[A]\nx=1", L"A", L"y", L"2", "[A]\nx=1\ny=2\n"},
    {"KeepsUnreadableBytesOfOtherLines", "[A]\nx=\xFF\xFE\n[PREFER]\nLanguageIndex=0\n", L"PREFER", L"LanguageIndex",
     L"1", "[A]\nx=\xFF\xFE\n[PREFER]\nLanguageIndex=1\n"},
    {"KeepsTheByteOrderMark", "\xEF\xBB\xBF[PREFER]\nLanguageIndex=0\n", L"PREFER", L"LanguageIndex", L"1",
     "\xEF\xBB\xBF[PREFER]\nLanguageIndex=1\n"},
    {"WritesUtf8", nullptr, L"S", L"k", L"\u4E2D\u6587", "[S]\nk=\xE4\xB8\xAD\xE6\x96\x87\n"},
    {"NullValueRemovesTheKey", "[A]\nx=1\ny=2\n", L"A", L"x", nullptr, "[A]\ny=2\n"},
    {"NullKeyRemovesTheSection", "[A]\nx=1\n[B]\ny=2\n", L"A", nullptr, nullptr, "[B]\ny=2\n"},
};

class ProfileWrite : public ProfileFile, public ::testing::WithParamInterface<WriteCase>
{
};

TEST_P(ProfileWrite, ChangesOnlyWhatItWrites)
{
    const WriteCase& c = GetParam();
    if (c.before != nullptr)
        Write(c.before);
    ASSERT_TRUE(WritePrivateProfileStringW(c.section, c.key, c.value, file_.c_str()));
    if (rd_test::kOnWindows) {
        // The bytes are the Linux layer's own layout (UTF-8, every other line kept byte for byte);
        // Windows rewrites the file in its own (CR LF, the ANSI code page; Wine also drops blank
        // lines). There the change is checked through the profile functions instead.
        wchar_t buffer[64];
        // The row that removes a section has no key to ask for, so x is read, the key its section
        // held before.
        GetPrivateProfileStringW(c.section, c.key != nullptr ? c.key : L"x", L"<missing>", buffer, 64, file_.c_str());
        // Only values made of digits are compared, since the Chinese text may not survive the ANSI
        // code page.
        if (c.value != nullptr && std::wstring(c.value).find_first_not_of(L"0123456789") == std::wstring::npos) {
            EXPECT_STREQ(buffer, c.value);
        } else if (c.value == nullptr) {
            EXPECT_STREQ(buffer, L"<missing>");
        }
    } else {
        EXPECT_EQ(Read(), c.after);
    }
    EXPECT_EQ(Entries(), std::vector<std::string> {"setting.ini"}) << "no temporary file may stay behind";
}

INSTANTIATE_TEST_SUITE_P(Rules, ProfileWrite, ::testing::ValuesIn(kWriteCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ProfileFile, WrittenValuesReadBack)
{
    ASSERT_TRUE(WritePrivateProfileStringW(L"PREFER", L"LanguageIndex", L"1", file_.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Other", L"Name", L"\u4E2D\u6587 text", file_.c_str()));
    // The names differ from the first write only in case, so this must replace that value. A
    // second key added after it would leave the read below at 1, as the first of two keys wins.
    ASSERT_TRUE(WritePrivateProfileStringW(L"prefer", L"LANGUAGEINDEX", L"2", file_.c_str()));
    EXPECT_EQ(GetPrivateProfileIntW(L"PREFER", L"LanguageIndex", 0, file_.c_str()), 2u);
    wchar_t buffer[32];
    GetPrivateProfileStringW(L"OTHER", L"name", L"", buffer, 32, file_.c_str());
    // Windows writes a new profile file in the ANSI code page: what it cannot hold reads back as
    // "?". The Linux layer writes UTF-8 and keeps every character.
    EXPECT_STREQ(buffer, rd_test::kOnWindows ? L"?? text" : L"\u4E2D\u6587 text");
}

struct StructureCase
{
    const char* name;
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
};

class ProfileStructure : public ProfileFile, public ::testing::WithParamInterface<StructureCase>
{
};

TEST_P(ProfileStructure, RefusesTextThatWouldChangeTheFilesStructure)
{
    if (rd_test::kOnWindows)
        GTEST_SKIP() << "Windows writes such text as given, changing the file's structure; the refusal is the Linux "
                        "layer's safe form";
    Write("[A]\nx=1\n");
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(GetParam().section, GetParam().key, GetParam().value, file_.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Read(), "[A]\nx=1\n");
}

INSTANTIATE_TEST_SUITE_P(Rules, ProfileStructure,
                         ::testing::Values(StructureCase {"value_with_a_section_line", L"A", L"x", L"1\n[B]\ny=2"},
                                           StructureCase {"value_with_a_carriage_return", L"A", L"x", L"1\r"},
                                           StructureCase {"section_with_a_bracket", L"A]", L"x", L"1"},
                                           StructureCase {"key_with_an_equals_sign", L"A", L"x=y", L"1"},
                                           StructureCase {"key_starting_a_section", L"A", L"[x", L"1"},
                                           StructureCase {"key_starting_a_comment", L"A", L";x", L"1"},
                                           StructureCase {"empty_section", L"", L"x", L"1"},
                                           StructureCase {"no_section", nullptr, L"x", L"1"}),
                         ByRowName());

TEST_F(ProfileFile, RemovingWhatIsMissingSucceedsWithoutCreatingTheFile)
{
    EXPECT_TRUE(WritePrivateProfileStringW(L"A", L"x", nullptr, file_.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringW(L"A", nullptr, nullptr, file_.c_str()));
    EXPECT_FALSE(fs::exists(fs::path(file_)));
}

TEST_F(ProfileFile, ReportsFailureWhenTheFolderIsMissingOrAFile)
{
    Write("[A]\nx=1\n");
    // This path treats the regular file as a folder, so nothing can be created under it.
    std::wstring underFile = file_ + L"/inner.ini";
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(L"A", L"x", L"2", underFile.c_str()));
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    std::wstring missingFolder = (dir_ / "missing" / "setting.ini").wstring();
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(L"A", L"x", L"2", missingFolder.c_str()));
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(Read(), "[A]\nx=1\n");
}

TEST_F(ProfileFile, ReportsFailureWhenThePathIsADirectory)
{
    fs::create_directory(fs::path(file_));
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(L"A", L"x", L"2", file_.c_str()));
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    // The failed write must not have put a file in the directory's place.
    EXPECT_TRUE(fs::is_directory(fs::path(file_)));
}

TEST_F(ProfileFile, ReadOnlyFolderFailsForANewFile)
{
    // Replaces the folder's mode: without write permission no entry can be added, while names
    // inside can still be looked up.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    {
        // Root ignores permission bits, so only an attempt to create a file tells whether the
        // restriction holds for this user.
        std::ofstream probe(dir_ / "probe");
        if (probe.is_open())
            GTEST_SKIP() << "this user can write into read-only folders (root); the case cannot arise";
    }
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(L"PREFER", L"LanguageIndex", L"1", file_.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(fs::exists(fs::path(file_)));
}

TEST_F(ProfileFile, WritableFileInAReadOnlyFolderIsWrittenInPlace)
{
    Write("; kept\n[PREFER]\nLanguageIndex=0\n");
    // With no new entries allowed, a temporary file cannot be made beside the old one and renamed
    // over it, so the existing file itself has to be rewritten.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    {
        std::ofstream probe(dir_ / "probe");
        if (probe.is_open())
            GTEST_SKIP() << "this user can write into read-only folders (root); the case cannot arise";
    }
    ASSERT_TRUE(WritePrivateProfileStringW(L"PREFER", L"LanguageIndex", L"1", file_.c_str()));
    EXPECT_EQ(Read(), "; kept\n[PREFER]\nLanguageIndex=1\n");
    // Removing the key takes the content from 32 bytes to 16. Overwriting without cutting the
    // length would leave the old key line at the end.
    ASSERT_TRUE(WritePrivateProfileStringW(L"PREFER", L"LanguageIndex", nullptr, file_.c_str()));
    EXPECT_EQ(Read(), "; kept\n[PREFER]\n") << "a shorter content leaves no old tail behind";
}

TEST_F(ProfileFile, ReadOnlyFileFailsAndStaysUnchanged)
{
    Write("[PREFER]\nLanguageIndex=0\n");
    // On Linux the folder stays writable, so a rename over the file would still succeed. The
    // refusal has to come from the file's own mode.
    fs::permissions(fs::path(file_), fs::perms::owner_read);
    {
        // Append mode leaves the content alone if the open succeeds.
        std::ofstream probe(fs::path(file_), std::ios::app);
        if (probe.is_open())
            GTEST_SKIP() << "this user can write read-only files (root); the case cannot arise";
    }
    EXPECT_FALSE(WritePrivateProfileStringW(L"PREFER", L"LanguageIndex", L"1", file_.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Read(), "[PREFER]\nLanguageIndex=0\n");
}

TEST_F(ProfileFile, KeepsASymbolicLinkAndTheFileMode)
{
    if (rd_test::kOnWindows)
        GTEST_SKIP() << "symbolic links and POSIX file modes are the Linux layer's concern";
    fs::path real = dir_ / "real.ini";
    {
        std::ofstream out(real);
        out << "[A]\nx=1\n";
    }
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, fs::path(file_));
    ASSERT_TRUE(WritePrivateProfileStringW(L"A", L"x", L"2", file_.c_str()));
    // Renaming a new file onto the link's path would turn the link into a regular file and leave
    // real.ini with the old value, so both the link and its target are checked.
    EXPECT_TRUE(fs::is_symlink(fs::path(file_)));
    EXPECT_EQ(GetPrivateProfileIntW(L"A", L"x", 0, real.wstring().c_str()), 2u);
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Each write changes one key but has to carry over all the others. If two writers read the same
// old content, the later one would drop the key the earlier one had just added.
TEST_F(ProfileFile, ConcurrentWritersLoseNoKey)
{
    constexpr int kWrites = 40;
    auto writer = [this](const wchar_t* prefix) {
        for (int i = 0; i < kWrites; ++i) {
            std::wstring key = prefix + std::to_wstring(i);
            WritePrivateProfileStringW(L"S", key.c_str(), L"1", file_.c_str());
        }
    };
    std::thread a(writer, L"a");
    std::thread b(writer, L"b");
    a.join();
    b.join();
    // The threads use separate prefixes, so all 80 keys, a0 to a39 and b0 to b39, must be there.
    // The default of 0 shows up a lost one.
    for (int i = 0; i < kWrites; ++i) {
        EXPECT_EQ(GetPrivateProfileIntW(L"S", (L"a" + std::to_wstring(i)).c_str(), 0, file_.c_str()), 1u);
        EXPECT_EQ(GetPrivateProfileIntW(L"S", (L"b" + std::to_wstring(i)).c_str(), 0, file_.c_str()), 1u);
    }
}

} // namespace

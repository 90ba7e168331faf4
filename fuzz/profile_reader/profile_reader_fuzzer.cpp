// The profile reader and writer on arbitrary file contents. Beyond not crashing, a write must
// keep what it does not touch: after setting one key, every other key of the file reads as before,
// and the key set reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/posix/profile_document.h"
#include "platform/profile.h"

using platform_detail::ProfileDocument;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Entry
{
    std::wstring section;
    std::wstring key;
    std::wstring value;
};

std::vector<Entry> Entries(const ProfileDocument& document)
{
    std::vector<Entry> entries;
    for (const std::wstring& section : document.SectionNames()) {
        auto keys = document.KeyNames(section);
        Check(keys.has_value());
        for (const std::wstring& key : *keys) {
            auto value = document.Value(section, key);
            Check(value.has_value());
            entries.push_back({section, key, *value});
        }
    }
    return entries;
}

bool SameAscii(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = (a[i] >= L'A' && a[i] <= L'Z') ? static_cast<wchar_t>(a[i] + 32) : a[i];
        wchar_t y = (b[i] >= L'A' && b[i] <= L'Z') ? static_cast<wchar_t>(b[i] + 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// One scratch folder per fuzzing process, reused by every input and removed at exit.
class Scratch
{
public:
    Scratch()
        : dir_(std::filesystem::temp_directory_path() / ("rd_fuzz_profile_" + std::to_string(std::random_device {}())))
    {
        std::filesystem::create_directories(dir_);
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::filesystem::path File() const { return dir_ / "setting.ini"; }

private:
    std::filesystem::path dir_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    ProfileDocument document(bytes);
    Check(document.Bytes() == bytes); // parsing alone changes nothing
    std::vector<Entry> before = Entries(document);

    // The document rules, through the public functions on a real file.
    static Scratch scratch;
    const std::filesystem::path file = scratch.File();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::wstring fileName = file.wstring();
    GetPrivateProfileIntW(L"PREFER", L"LanguageIndex", 7, fileName.c_str());
    if (!before.empty()) {
        wchar_t buffer[64];
        GetPrivateProfileStringW(before[0].section.c_str(), before[0].key.c_str(), L"", buffer, 64, fileName.c_str());
        GetPrivateProfileIntW(before[0].section.c_str(), before[0].key.c_str(), 0, fileName.c_str());
        GetPrivateProfileStringW(nullptr, nullptr, L"", buffer, 64, fileName.c_str());
    }
    if (WritePrivateProfileStringW(L"PREFER", L"LanguageIndex", L"1", fileName.c_str())) {
        std::ifstream in(file, std::ios::binary);
        std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ProfileDocument after(written);
        auto value = after.Value(L"PREFER", L"LanguageIndex");
        Check(value.has_value() && *value == L"1");
        for (const Entry& entry : before) {
            if (SameAscii(entry.section, L"PREFER") && SameAscii(entry.key, L"LanguageIndex"))
                continue;
            auto kept = after.Value(entry.section, entry.key);
            Check(kept.has_value() && *kept == entry.value);
        }
    }
    return 0;
}

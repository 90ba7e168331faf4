// The skin builder on skin files that are damaged or hostile, as both builds read them: no tree,
// a reason, at once (a truncated skin once held the Windows build at full CPU). No window is
// needed: each file is refused before a control is built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "platform/text_conversion.h"
#include "tests/support/file_text.h"
#include "toolkit/core/xml_element.h"
#include "toolkit/dialog_builder.h"
#include "toolkit/paint_manager_ui.h"

namespace fs = std::filesystem;

namespace {

void WriteBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

std::string ShippedSkin()
{
    return rd_test::ReadFile(fs::path(RD_SOURCE_DIR) / "resource" / "remote_info.xml");
}

struct HostileSkin
{
    const char* name;
    std::function<void(const fs::path& file)> make;
    const wchar_t* reason; // the builder's reason, where both builds give the same; null: any
};

void PrintTo(const HostileSkin& row, std::ostream* out)
{
    *out << row.name;
}

const HostileSkin kHostileSkins[] = {
    {.name = "CutInAnElement",
     .make
     = [](const fs::path& file) { WriteBytes(file, ShippedSkin().substr(0, ShippedSkin().find("<RichEdit") + 20)); },
     .reason = nullptr},
    {.name = "CutAfterAStartTag",
     .make =
         [](const fs::path& file) {
             WriteBytes(file, ShippedSkin().substr(0, ShippedSkin().find('>', ShippedSkin().find("<Window")) + 1));
         },
     .reason = nullptr},
    {.name = "CutInTheDeclaration", .make = [](const fs::path& file) { WriteBytes(file, "<?xml"); }, .reason = nullptr},
    {.name = "Empty", .make = [](const fs::path& file) { WriteBytes(file, ""); }, .reason = nullptr},
    {.name = "Malformed",
     .make = [](const fs::path& file) { WriteBytes(file, "<Window><VerticalLayout></Window>"); },
     .reason = nullptr},
    {.name = "NoControl",
     .make = [](const fs::path& file) { WriteBytes(file, "<Window size=\"10,10\"><Font/></Window>"); },
     .reason = L"the skin has no control"},
    {.name = "HugeBeyondTheLimit",
     .make =
         [](const fs::path& file) {
             std::ofstream out(file, std::ios::binary);
             out << "<Window><VerticalLayout>";
             const std::string control = "<Label name=\"a\" text=\"a label of a huge skin\"/>\n";
             for (size_t written = 0; written <= toolkit::kMaxXmlFileBytes; written += control.size())
                 out << control;
             out << "</VerticalLayout></Window>";
         },
     .reason = L"the file is larger than 16 MiB"},
    {.name = "AFolderInItsPlace",
     .make = [](const fs::path& file) { fs::create_directory(file); },
     .reason = L"the file is not a regular file"},
    {.name = "Missing", .make = [](const fs::path&) {}, .reason = L"the file does not exist"},
};

class HostileSkinFile : public ::testing::TestWithParam<HostileSkin>
{
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("rd_skins_" + std::to_string(std::random_device {}()));
        fs::create_directories(dir_);
        CPaintManagerUI::SetResourcePath(dir_.wstring().c_str());
    }
    void TearDown() override
    {
        CPaintManagerUI::SetResourcePath(L"");
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    fs::path dir_;
};

TEST_P(HostileSkinFile, GivesNoTreeAndAReason)
{
    GetParam().make(dir_ / "hostile.xml");
    CDialogBuilder builder;
    EXPECT_EQ(builder.Create(L"hostile.xml"), nullptr);
    const std::wstring reason = builder.GetLastError().Str();
    if (GetParam().reason != nullptr)
        EXPECT_EQ(Utf8FromWide(reason), Utf8FromWide(GetParam().reason));
    else
        EXPECT_FALSE(reason.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileSkinFile, ::testing::ValuesIn(kHostileSkins),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace

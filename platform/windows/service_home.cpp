/*
 * Builds ANSI paths to the ZeroTier service's files under the ProgramData folder; an empty result
 * means that the folder could not be found or converted.
 */
#include "platform/service_home.h"

#include <shlobj.h>
#include <windows.h>

namespace {

std::string AnsiFromWide(const wchar_t* wide)
{
    // Length -1 makes the count include the terminating null: 0 is a failure, 1 an empty text, and
    // resize() below cuts the null off.
    int needed = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 1)
        return {};
    std::string text(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text.data(), needed, nullptr, nullptr);
    text.resize(static_cast<size_t>(needed - 1));
    return text;
}

} // namespace

std::string ZeroTierServiceFolder()
{
    PWSTR programData = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &programData)))
        return {};
    std::string folder = AnsiFromWide(programData);
    CoTaskMemFree(programData);
    if (folder.empty())
        return {};
    if (folder.back() != '\\')
        folder.push_back('\\');
    return folder + "ZeroTier\\One";
}

std::string ZeroTierServiceFile(const std::string& name)
{
    std::string folder = ZeroTierServiceFolder();
    return folder.empty() ? std::string() : folder + "\\" + name;
}

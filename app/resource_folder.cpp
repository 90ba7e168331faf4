#include "app/resource_folder.h"

#include "platform/directory.h"
#include "platform/file_attributes.h"

namespace {

constexpr const wchar_t* kRequiredFiles[] = {L"skin.xml", L"messages.xml"};

bool HoldsTheSkins(const std::wstring& folder)
{
    for (const wchar_t* name : kRequiredFiles) {
        std::wstring file = folder + kPathSeparator + name;
        DWORD attributes = GetFileAttributesW(file.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return false;
    }
    return true;
}

// A folder (with trailing separator) without its last part: "/usr/lib/remote-diagnostic/" -> "/usr/lib/".
std::wstring Parent(const std::wstring& folder)
{
    if (folder.size() < 2)
        return {};
    size_t slash = folder.find_last_of(kPathSeparator, folder.size() - 2);
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

} // namespace

std::vector<std::wstring> ResourceFolderCandidates(const std::wstring& instancePath)
{
    std::vector<std::wstring> candidates;
    if (instancePath.empty())
        return candidates;
    candidates.push_back(instancePath + L"resource");
    if (!kHasInstalledDataFolder)
        return candidates;
    // <prefix>/bin/remote-diagnostic, or <prefix>/lib/remote-diagnostic/remote-diagnostic.
    std::wstring prefix = Parent(instancePath);
    const std::wstring libFolder = std::wstring(L"lib") + kPathSeparator + L"remote-diagnostic" + kPathSeparator;
    if (instancePath.size() > libFolder.size()
        && instancePath.compare(instancePath.size() - libFolder.size(), libFolder.size(), libFolder) == 0
        && instancePath[instancePath.size() - libFolder.size() - 1] == kPathSeparator)
        prefix = Parent(prefix);
    if (!prefix.empty())
        candidates.push_back(prefix + L"share" + kPathSeparator + L"remote-diagnostic");
    return candidates;
}

std::wstring FindResourceFolder(const std::wstring& instancePath)
{
    for (const std::wstring& candidate : ResourceFolderCandidates(instancePath)) {
        if (HoldsTheSkins(candidate))
            return candidate;
    }
    return {};
}

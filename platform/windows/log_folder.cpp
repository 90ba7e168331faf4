#include "platform/log_folder.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>

namespace {

constexpr wchar_t kProgramFolder[] = L"\\Remote Diagnostic\\logs";

} // namespace

bool GetLogFolder(std::wstring& folder)
{
    folder.clear();
    PWSTR localAppData = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &localAppData))
        && localAppData != nullptr && localAppData[0] != L'\0')
        folder = std::wstring(localAppData) + kProgramFolder;
    CoTaskMemFree(localAppData);
    return !folder.empty();
}

bool CreateFolderWithParents(const std::wstring& folder)
{
    if (folder.empty())
        return false;
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const size_t separator = folder.find_last_of(L"\\/");
    // A drive ("C:") or a share's root exists or is not ours to make.
    if (separator != std::wstring::npos && separator > 2 && !CreateFolderWithParents(folder.substr(0, separator)))
        return false;
    return CreateDirectoryW(folder.c_str(), nullptr) != FALSE || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::vector<std::wstring> RegularFileNames(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found {};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0)
            names.emplace_back(found.cFileName);
    } while (FindNextFileW(search, &found) != FALSE);
    FindClose(search);
    return names;
}

bool RemoveFile(const std::wstring& path)
{
    return DeleteFileW(path.c_str()) != FALSE;
}

bool FileWriter::Open(const std::wstring& path, Mode mode)
{
    Close();
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              mode == Mode::kCreateNew ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return false;
    }
    handle_ = reinterpret_cast<long long>(file);
    return true;
}

bool FileWriter::Write(const std::string& bytes)
{
    if (handle_ == kNone)
        return false;
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    size_t done = 0;
    // Bounded: every round writes at least a byte or ends the loop.
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (WriteFile(file, bytes.data() + done, chunk, &written, nullptr) == FALSE || written == 0)
            return false;
        done += written;
    }
    return true;
}

bool FileWriter::Close()
{
    if (handle_ == kNone)
        return true;
    const bool kept = CloseHandle(reinterpret_cast<HANDLE>(handle_)) != FALSE;
    handle_ = kNone;
    return kept;
}

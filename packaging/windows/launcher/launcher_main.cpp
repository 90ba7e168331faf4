// remote-diagnostic-launcher: the target of the Start-menu shortcut that every user of the PC
// shares. It runs as the user who clicked it, without special rights (its manifest asks for
// none), makes that user's settings folder %LOCALAPPDATA%\Remote Diagnostic and starts
// remote-diagnostic.exe beside it with that folder as its working directory, where the program
// keeps setting.ini. Windows asks for elevation when the program starts (its manifest requires
// administrator rights); the elevated program keeps the working directory it was given, also when
// an administrator's password made it run as that administrator. The launcher takes no arguments
// and ends once the program is started: 0 then, 1 when it could not be.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <string>

namespace {

constexpr const wchar_t* kSettingsFolderName = L"Remote Diagnostic";
constexpr const wchar_t* kProgramFileName = L"remote-diagnostic.exe";

// The calling user's own Local AppData folder (made if missing), or empty.
std::wstring LocalAppDataFolder()
{
    PWSTR path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &path)))
        folder = path;
    CoTaskMemFree(path);
    return folder;
}

// The folder that holds this launcher, without a trailing separator, or empty.
std::wstring OwnFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 8; ++attempt) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            const std::wstring::size_type slash = path.find_last_of(L"\\/");
            return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
        }
        path.resize(path.size() * 2);
    }
    return {};
}

} // namespace

int main()
{
    const std::wstring localAppData = LocalAppDataFolder();
    const std::wstring ownFolder = OwnFolder();
    if (localAppData.empty() || ownFolder.empty())
        return 1;
    const std::wstring settingsFolder = localAppData + L"\\" + kSettingsFolderName;
    if (!CreateDirectoryW(settingsFolder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return 1;
    const std::wstring program = ownFolder + L"\\" + kProgramFileName;

    // The shell, not CreateProcess: only the shell raises the elevation prompt that the program's
    // manifest asks for. It reports its own failures to the user (no program, elevation refused).
    SHELLEXECUTEINFOW start {};
    start.cbSize = sizeof start;
    start.fMask = SEE_MASK_NOASYNC;
    start.lpFile = program.c_str();
    start.lpDirectory = settingsFolder.c_str();
    start.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&start) ? 0 : 1;
}

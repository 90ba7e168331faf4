#pragma once
// The settings file "setting.ini". Its folder is the platform's (platform/settings_folder.h): on
// Windows the process's current working directory (a shortcut with another working directory
// reads and writes the file there), on Linux $XDG_CONFIG_HOME/remote-diagnostic. Its settings,
// in section "PREFER": the interface language (key "LanguageIndex") and the last network number
// used (key "LastNetworkNumber").
// Thread: UI thread (start-up and the language menu).

#include <string>

inline constexpr wchar_t kSettingsFileName[] = L"setting.ini";
inline constexpr wchar_t kSettingsSection[] = L"PREFER";
inline constexpr wchar_t kLanguageIndexKey[] = L"LanguageIndex";
inline constexpr wchar_t kLastNetworkNumberKey[] = L"LastNetworkNumber";

// The settings path at the moment of the call: the settings folder, a separator and
// "setting.ini". The whole path with its terminator must fit in 260 characters (MAX_PATH); when
// it would not, or the folder cannot be named, returns false and an empty path. The path is never
// shortened, since a shortened path names another file: the program then runs without a settings
// file (English, and language changes are not saved), and says so once on stderr.
bool GetSettingsPath(std::wstring& path);

// "LanguageIndex" from the settings file; 0 when the path cannot be built or the file, the
// section or the key is missing, with the profile rules for the number (a leading decimal
// number, anything unreadable 0). Never creates the file.
int ReadLanguageIndexSetting();

// Writes index as decimal text, creating the settings folder first when it is missing; false when
// the path cannot be built or the file cannot be written (the file is then unchanged).
bool WriteLanguageIndexSetting(int index);

// "LastNetworkNumber" from the settings file: eight ASCII decimal digits, else empty (no path, no
// file or key, or a value that is not a network number, which is never offered). Never creates
// the file.
std::wstring ReadLastNetworkNumberSetting();

// Writes number as the last network number used, creating the settings folder first when it is
// missing. Only eight ASCII decimal digits are written; false for anything else (the file is then
// untouched), when the path cannot be built or the file cannot be written.
bool WriteLastNetworkNumberSetting(const std::wstring& number);

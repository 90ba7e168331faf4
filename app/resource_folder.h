#pragma once
// Where the program's skins and messages.xml are: the folder "resource" beside the executable (a
// build tree, the Windows layout, an installed lib/remote-diagnostic/), else, on Linux, the
// installed data folder <prefix>/share/remote-diagnostic, with <prefix> the folder above the
// executable's bin/ or lib/remote-diagnostic/ (Windows looks beside the program only). A folder
// counts when it holds the main skin and the message file.
// Thread: UI thread, at start-up.

#include <string>
#include <vector>

// The folders looked in, in order, for an executable in instancePath (with trailing separator).
std::vector<std::wstring> ResourceFolderCandidates(const std::wstring& instancePath);

// The first candidate that holds the skins, or empty when none does.
std::wstring FindResourceFolder(const std::wstring& instancePath);

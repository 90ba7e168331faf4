#pragma once

#include <string>

// The per-user base folders of the XDG base directory rules, shared by the settings and the
// session-log folders.

// $VARIABLE when it holds an absolute path, else $HOME/UNDER_HOME (the password database's home when
// HOME is unset or relative), without trailing slashes. Empty when neither can be found.
std::string XdgBaseFolder(const char* variable, const char* underHome);

// Makes PATH and any missing parent (mode 0700). True when PATH is a folder afterwards.
bool MakeFolderWithParents(const std::string& path);

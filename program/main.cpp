// remote-diagnostic: the program. It takes no arguments and reads no environment of its own; its
// one setting is "setting.ini" in the working directory, its skins and messages come from
// "resource" beside the executable. It needs the right to read the local ZeroTier service's token
// (as administrator on Windows, as root here); without it the session log says so (message 8).
#include "program/program_entry.h"

int main()
{
    return ProgramEntry(nullptr);
}

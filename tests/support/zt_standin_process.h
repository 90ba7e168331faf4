#pragma once
// Starts zt-standin (the local service stand-in, a Linux program) for one test fixture and
// collects the record of requests it serves: a child process on Linux; on the Windows build, under
// Wine, a Linux process started through Wine with its output read from a file. Same interface.

#ifdef _WIN32
#include "tests/support/windows/zt_standin_process.h"
#else
#include "tests/support/posix/zt_standin_process.h"
#endif

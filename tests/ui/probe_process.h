#pragma once
// The window tests' probes and X server, started through the launcher (tests/support/subprocess.h):
// environment additions, a working directory, the output read by the test.

#include <string>
#include <vector>

#include "tests/support/subprocess.h"

namespace rd_test_ui {

// env entries are "NAME=value", added to the inherited environment; cwd empty for this one's.
inline rd_test::SubprocessOptions ProbeOptions(const std::vector<std::string>& env, const std::string& cwd)
{
    rd_test::SubprocessOptions options;
    options.environment = env;
    options.workingDirectory = cwd;
    return options;
}

// The exit status once the child has ended within timeoutMs, with the rest of its output read into
// Output(); -1 while it still runs.
inline int WaitExit(rd_test::Subprocess& child, int timeoutMs)
{
    int status = -1;
    if (!child.WaitForExit(timeoutMs, &status))
        return -1;
    child.ReadToEnd(1000);
    return status;
}

} // namespace rd_test_ui

#pragma once
// Starting vci-standin's discovery half for the exchange tests.

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/net_namespace.h"

namespace discovery_test {

// Starts vci-standin with args (inside netns when non-empty) and waits until it listens.
inline bool StartStandin(rd_test::ChildProcess& process, const std::vector<std::string>& args,
                         const std::string& netns = {})
{
    std::vector<std::string> argv = {rd_test::BinDir() + "/vci-standin"};
    argv.insert(argv.end(), args.begin(), args.end());
    return process.Start(argv, netns) && process.WaitForLine("listening on 239.255.1.1:6154", 3000);
}

// The command line of rdiag: the Linux program; in the Windows build rdiag.exe under Wine, in this
// test's own Wine prefix (whose server holds the sockets in this test's namespace).
inline std::vector<std::string> RdiagCommand()
{
#ifdef _WIN32
    const char* emulator = std::getenv("RD_WINE_EMULATOR");
    const char* prefix = std::getenv("RD_WINE_PREFIX");
    const char* bin = std::getenv("RD_BIN_DIR");
    return {"/usr/bin/env", std::string("WINEPREFIX=") + (prefix != nullptr ? prefix : ""),
            emulator != nullptr ? emulator : "wine", std::string(bin != nullptr ? bin : ".") + "/rdiag.exe"};
#else
    return {rd_test::BinDir() + "/rdiag"};
#endif
}

// The lines of a process's output that contain text, among those read so far.
inline std::vector<std::string> LinesWith(const rd_test::ChildProcess& process, const std::string& text)
{
    std::vector<std::string> out;
    for (const auto& line : process.Lines())
        if (line.find(text) != std::string::npos)
            out.push_back(line);
    return out;
}

} // namespace discovery_test

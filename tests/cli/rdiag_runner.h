#pragma once
// Runs rdiag (found through RD_BIN_DIR) with a shell argument string and optional standard input,
// and returns its exit status and both streams apart, started through the launcher. Test-only code:
// uses POSIX directly.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/subprocess.h"

namespace rdiag_test {

struct RdiagResult
{
    int exitStatus = -1; // -1 when rdiag did not exit normally (a signal)
    std::string out;
    std::string err;
};

inline std::string Executable(const std::string& name)
{
    const char* binDir = std::getenv("RD_BIN_DIR");
    return std::string(binDir ? binDir : ".") + "/" + name;
}

inline std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// `program arguments` under sh, bounded (exitStatus -1 when it did not end by itself within 30 s);
// input is fed through a file so that nothing blocks on a pipe.
inline RdiagResult RunProgram(const std::string& program, const std::string& arguments, const std::string& input = {})
{
    char inputPath[] = "/tmp/rdiag-in-XXXXXX";
    char errorPath[] = "/tmp/rdiag-err-XXXXXX";
    const int inputFd = mkstemp(inputPath);
    const int errorFd = mkstemp(errorPath);
    RdiagResult result;
    if (inputFd < 0 || errorFd < 0)
        return result;
    if (!input.empty() && write(inputFd, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        return result;
    close(inputFd);
    close(errorFd);
    rd_test::SubprocessOptions options;
    options.input = rd_test::Stream::kFile;
    options.inputFile = inputPath;
    options.errors = rd_test::Stream::kFile;
    options.errorFile = errorPath;
    const rd_test::Completion done = rd_test::RunShell(Executable(program) + " " + arguments, 30000, options);
    result.exitStatus = done.ended ? done.exitCode : -1;
    result.out = done.output;
    result.err = ReadWhole(errorPath);
    unlink(inputPath);
    unlink(errorPath);
    return result;
}

inline RdiagResult RunRdiag(const std::string& arguments, const std::string& input = {})
{
    return RunProgram("rdiag", arguments, input);
}

} // namespace rdiag_test

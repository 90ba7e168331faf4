#pragma once
// Runs rdiag (found through RD_BIN_DIR) with a shell argument string and optional standard input,
// and returns its exit status and both streams apart. Test-only code: uses POSIX directly. rdiag
// ends by itself in every case the tests use; ctest's time-out bounds the rest.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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

// `program arguments` under sh; input is fed through a file so that nothing blocks on a pipe.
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
    const std::string command = Executable(program) + " " + arguments + " <" + inputPath + " 2>" + errorPath;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.out.append(buffer, got);
        const int raw = pclose(pipe);
        result.exitStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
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

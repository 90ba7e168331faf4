// The child of the launcher's own tests, the same program in both builds: told by its arguments
// what to do, it prints, exits with a code, echoes its input, or waits to be ended.
//   subprocess_probe print TEXT | error TEXT | exit CODE | env NAME | cwd | echo-input | wait
//   subprocess_probe with-grandchild     starts itself with "wait", prints "grandchild PID", waits
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "tests/support/subprocess.h"

namespace {

// Bounded like every wait of the tests: a probe nobody ends goes after a minute.
int WaitToBeEnded()
{
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const std::string arg = argc > 2 ? argv[2] : "";
    if (mode == "print") {
        std::cout << arg << std::endl;
        return 0;
    }
    if (mode == "error") {
        std::cerr << arg << std::endl;
        return 0;
    }
    if (mode == "exit")
        return static_cast<int>(std::strtol(arg.c_str(), nullptr, 10));
    if (mode == "env") {
        const char* value = std::getenv(arg.c_str());
        std::cout << (value != nullptr ? value : "(unset)") << std::endl;
        return 0;
    }
    if (mode == "cwd") {
        std::cout << std::filesystem::current_path().filename().string() << std::endl;
        return 0;
    }
    if (mode == "echo-input") {
        std::string line;
        while (std::getline(std::cin, line))
            std::cout << line << std::endl;
        return 0;
    }
    if (mode == "wait") {
        std::cout << "waiting" << std::endl;
        return WaitToBeEnded();
    }
    if (mode == "with-grandchild") {
        // Left running on purpose: whoever ends this probe's group ends it too.
        static rd_test::Subprocess grandchild;
        rd_test::SubprocessOptions options;
        options.output = rd_test::Stream::kNull;
        if (!grandchild.Start({argv[0], "wait"}, options))
            return 3;
        std::cout << "grandchild " << grandchild.Pid() << std::endl;
        return WaitToBeEnded();
    }
    std::cerr << "unknown mode: " << mode << std::endl;
    return 64;
}

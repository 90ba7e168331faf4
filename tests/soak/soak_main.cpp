// rd-soak: randomised whole sessions of the real program against the stand-ins, one after another.
//
//   rd-soak [--sessions N] [--seed S] [--bin DIR] [--source DIR] [--work DIR]
//           [--windows-bin DIR [--wine-prefix PREFIX]] [--service-fault drawn|kill]
//
// Session k draws everything from seed S + k (S defaults to the clock; it is printed, so that a
// failed session can be played again with --seed and --sessions 1). Each session prints one line,
// PASS or FAIL with what was drawn and what went wrong; a failed session's folder (program log,
// the stand-ins' records, screenshots) is kept under --work. The last line is "N passed, M failed".
// With --windows-bin the program is the Windows build's remote-diagnostic.exe from DIR under Wine
// (the stand-ins still from --bin); each session copies the booted prefix PREFIX (made under
// --work when not given, scripts/wine_session.sh boot). --service-fault kill: every plan kills the
// service after its last connect and starts it again on its home (default: drawn, as the rest).
// Exit status 0 when every session passed, 1 otherwise, 2 when sessions cannot run here.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/soak/program_harness.h"
#include "tests/soak/soak_session.h"
#include "tests/support/net_namespace.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    long sessions = 3;
    uint64_t seed
        = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count() / 1000) ^ getpid();
    const char* binDir = std::getenv("RD_BIN_DIR");
    const char* sourceDir = std::getenv("RD_SOURCE_DIR");
    std::string bin = binDir != nullptr ? binDir : "";
    std::string source = sourceDir != nullptr ? sourceDir : ".";
    std::string work = (fs::temp_directory_path() / ("rd-soak-" + std::to_string(getpid()))).string();
    std::string windowsBin;
    std::string winePrefix;
    bool killService = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        if (name == "--sessions")
            sessions = std::strtol(argv[i + 1], nullptr, 10);
        else if (name == "--seed")
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (name == "--bin")
            bin = argv[i + 1];
        else if (name == "--source")
            source = argv[i + 1];
        else if (name == "--work")
            work = argv[i + 1];
        else if (name == "--windows-bin")
            windowsBin = argv[i + 1];
        else if (name == "--wine-prefix")
            winePrefix = argv[i + 1];
        else if (name == "--service-fault"
                 && (std::string(argv[i + 1]) == "kill" || std::string(argv[i + 1]) == "drawn"))
            killService = std::string(argv[i + 1]) == "kill";
        else {
            std::fprintf(stderr, "rd-soak: unknown option or value: %s %s\n", argv[i], argv[i + 1]);
            return 2;
        }
    }
    if (bin.empty())
        bin = fs::path(argv[0]).parent_path().string();
    if (std::string why = ProgramHarness::UnavailableReason(); !why.empty()) {
        std::printf("rd-soak: cannot run sessions here: %s\n0 passed, 0 failed\n", why.c_str());
        return 2;
    }
    std::printf("rd-soak: %ld sessions from seed %llu, records of failed sessions under %s\n", sessions,
                static_cast<unsigned long long>(seed), work.c_str());
    std::fflush(stdout);
    fs::create_directories(work);
    const bool prefixMadeHere = !windowsBin.empty() && winePrefix.empty();
    if (prefixMadeHere) {
        winePrefix = (fs::path(work) / "wine-template").string();
        std::string output;
        if (!rd_test::RunCommand(
                {"/bin/bash", (fs::path(source) / "scripts" / "wine_session.sh").string(), "boot", winePrefix}, 360000,
                &output)) {
            std::printf("rd-soak: the Wine prefix could not be made: %s\n0 passed, 0 failed\n", output.c_str());
            return 2;
        }
    }
    long passed = 0;
    long failed = 0;
    for (long k = 0; k < sessions; ++k) {
        SoakSettings settings;
        settings.binDir = fs::absolute(bin).string();
        settings.killService = killService;
        settings.sourceDir = fs::absolute(source).string();
        if (!windowsBin.empty()) {
            settings.windowsBinDir = fs::absolute(windowsBin).string();
            settings.winePrefixTemplate = fs::absolute(winePrefix).string();
        }
        settings.runDir = (fs::path(work) / ("session-" + std::to_string(seed + static_cast<uint64_t>(k)))).string();
        auto started = std::chrono::steady_clock::now();
        SoakResult result = SoakSession(seed + static_cast<uint64_t>(k), settings).Run();
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("%s %.1fs %s\n", result.passed ? "PASS" : "FAIL", took, result.plan.c_str());
        for (const auto& failure : result.failures)
            std::printf("    - %s\n", failure.c_str());
        std::fflush(stdout);
        if (result.passed) {
            ++passed;
            fs::remove_all(settings.runDir);
        } else {
            ++failed;
            std::printf("    records kept in %s\n", settings.runDir.c_str());
        }
    }
    if (prefixMadeHere)
        fs::remove_all(winePrefix);
    if (failed == 0)
        fs::remove_all(work);
    std::printf("%ld passed, %ld failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

#pragma once
// One randomised session of the real program against the stand-ins: a scenario of the service
// (access denied for a while, NOT_FOUND, no address, a network joined elsewhere), faults of the
// service (hangs, garbage answers, killed mid-poll and back, frozen for a while), user actions
// (connect, disconnect, chat, language switch, page switches) and a way out (close button, the
// window manager's close, SIGTERM, SIGINT), all drawn from one seed. Then the checks: the program
// ended by itself within a bound, without a crash or a sanitizer report, answered its window
// system throughout, left no network joined at the service, and wrote no file but "setting.ini"
// (and only after a language switch) and its single-instance lock.
//
// With the Windows build under Wine (SoakSettings::windowsBinDir) the same plans, with Windows'
// ways out in place of the signals: taskkill (without /F) for SIGTERM, the end of the user's
// session for SIGINT. Its settings file lies in the working directory; nothing may be written in
// the prefix's drive C: either.

#include <cstdint>
#include <string>
#include <vector>

struct SoakSettings
{
    std::string binDir;
    std::string sourceDir;
    std::string runDir; // this session's folder; kept when the session fails
    int exitBoundMs = 30000; // from the way out to the program's end
    int responseBoundMs = 3000; // for the window to answer a ping after an action
    std::string windowsBinDir; // set: the Windows build's remote-diagnostic.exe from here, under Wine
    std::string winePrefixTemplate; // with windowsBinDir: a booted prefix copied for each session
    // Every plan kills the service after its last connect (one is put first where the plan has
    // none), for the time drawn, and the service comes back on its home; the rest as drawn.
    bool killService = false;
};

struct SoakResult
{
    bool passed = false;
    std::string plan; // what was drawn, one line
    std::vector<std::string> failures; // what went wrong
};

class SoakSession
{
public:
    SoakSession(uint64_t seed, SoakSettings settings);
    SoakResult Run();

private:
    uint64_t seed_;
    SoakSettings settings_;
};

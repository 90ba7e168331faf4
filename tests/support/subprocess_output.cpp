// The parts of the launcher that both builds share: waits on the output, and running to the end.
#include "tests/support/subprocess.h"

#include <chrono>

namespace rd_test {
namespace {

    using Clock = std::chrono::steady_clock;

    // Rounds down to whole milliseconds and stops at zero: a deadline 3 ms in the past gives 0, so
    // the waits get no negative timeout.
    int RemainingMs(Clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }

} // namespace

bool Subprocess::WaitForOutput(const std::string& text, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Searches the whole output so far, so text that arrived before the call counts. After a
    // failed read the output gets one last search.
    while (output_.find(text) == std::string::npos)
        if (!ReadMore(RemainingMs(deadline)))
            return output_.find(text) != std::string::npos;
    return true;
}

const std::string& Subprocess::ReadToEnd(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (ReadMore(RemainingMs(deadline))) { }
    return output_;
}

SubprocessOptions CapturedOutput()
{
    SubprocessOptions options;
    options.input = Stream::kNull;
    options.output = Stream::kPipe;
    options.errors = Stream::kToOutput;
    return options;
}

SubprocessOptions LoggedTo(const std::string& logPath)
{
    SubprocessOptions options;
    options.input = Stream::kNull;
    options.output = Stream::kFile;
    options.outputFile = logPath;
    options.errors = Stream::kToOutput;
    return options;
}

Completion RunToEnd(const std::vector<std::string>& argv, int timeoutMs, const SubprocessOptions& options)
{
    Completion completion;
    Subprocess child;
    if (!child.Start(argv, options))
        return completion;
    completion.started = true;
    // Fixed before the reading starts, so the exit wait gets only what is left: of 20000 ms, 19000
    // spent reading leaves about 1000.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The pipe is drained before the exit wait, since a child blocked on a full pipe would not
    // exit.
    if (options.output == Stream::kPipe)
        child.ReadToEnd(timeoutMs);
    int status = -1;
    if (child.WaitForExit(RemainingMs(deadline), &status)) {
        completion.ended = true;
        completion.exitCode = ExitCodeOf(status);
        completion.signal = SignalOf(status);
    } else {
        child.Kill();
    }
    // Copied on both paths, so a child ended at the deadline still shows what it had written.
    completion.output = child.Output();
    return completion;
}

Completion RunShell(const std::string& script, int timeoutMs, const SubprocessOptions& options)
{
    return RunToEnd({"/bin/sh", "-c", script}, timeoutMs, options);
}

} // namespace rd_test

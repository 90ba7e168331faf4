// What keeping the session log costs the thread that logs: one Append of a log line to the
// session's file (queued for its writer thread), beside writing the same line to the file at once
// (the UI thread's cost if it wrote itself), and a flood of 10,000 lines from append to the last
// byte in the file.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/log_folder.h"
#include "session/session_log_file.h"

namespace fs = std::filesystem;

namespace {

const std::string kLine = "12:00:01 [info] Looking for the vehicle communication interface... (10.147.17.5/24)\n";

fs::path BenchFolder()
{
    return fs::temp_directory_path() / ("rd-session-log-bench-" + std::to_string(std::rand()));
}

SYSTEMTIME Now()
{
    SYSTEMTIME now {};
    GetLocalTime(&now);
    return now;
}

void BM_AppendToTheSessionLog(benchmark::State& state)
{
    const fs::path folder = BenchFolder();
    bool failed = false;
    {
        SessionLogFile log(folder.wstring());
        if (!log.Start(Now(), [&failed] { failed = true; })) {
            state.SkipWithError("no log file");
            return;
        }
        for (auto _ : state)
            log.Append(kLine);
        log.Stop(SessionLogFile::kStopDeadlineMs);
    }
    fs::remove_all(folder);
    // A log given up (its writer fell kMaxQueuedBytes behind) appends nothing: not this measure.
    if (failed)
        state.SkipWithError("the log was given up");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLine.size()));
}
// 20,000 lines (1.7 MB) a run stay well inside what may wait for the writer.
BENCHMARK(BM_AppendToTheSessionLog)->Iterations(20000)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_WriteTheLineAtOnce(benchmark::State& state)
{
    const fs::path folder = BenchFolder();
    fs::create_directories(folder);
    {
        FileWriter file;
        if (!file.Open((folder / "direct.log").wstring(), FileWriter::Mode::kReplace)) {
            state.SkipWithError("no file");
            return;
        }
        for (auto _ : state)
            benchmark::DoNotOptimize(file.Write(kLine));
        file.Close();
    }
    fs::remove_all(folder);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLine.size()));
}
BENCHMARK(BM_WriteTheLineAtOnce)->Iterations(20000)->Repetitions(5)->ReportAggregatesOnly(true);

// A flood: 10,000 lines appended, then the stop that waits until the writer has written them.
void BM_FloodWrittenToTheEnd(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = BenchFolder();
        state.ResumeTiming();
        {
            SessionLogFile log(folder.wstring());
            log.Start(Now(), [&state] { state.SkipWithError("the log was given up"); });
            for (int i = 0; i < 10000; ++i)
                log.Append(kLine);
            log.Stop(SessionLogFile::kStopDeadlineMs);
        }
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FloodWrittenToTheEnd)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

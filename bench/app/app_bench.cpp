#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/message_table.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

namespace {

class ScratchFolder
{
public:
    ScratchFolder()
        : dir_(fs::temp_directory_path() / ("rd_bench_app_" + std::to_string(std::random_device {}())))
    {
        fs::create_directories(dir_);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    fs::path File() const { return dir_ / "setting.ini"; }

private:
    fs::path dir_;
};

void LoadShippedMessageTable(benchmark::State& state)
{
    std::wstring path = (fs::path(RD_SOURCE_DIR) / "resource" / "messages.xml").wstring();
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadMessageTableFromFile(path, static_cast<int>(state.range(0))));
}
BENCHMARK(LoadShippedMessageTable)->Arg(0)->Arg(1);

void ReadLanguageIndex(benchmark::State& state)
{
    ScratchFolder scratch;
    std::wstring file = scratch.File().wstring();
    WritePrivateProfileStringW(L"PREFER", L"LanguageIndex", L"1", file.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(GetPrivateProfileIntW(L"PREFER", L"LanguageIndex", 0, file.c_str()));
}
BENCHMARK(ReadLanguageIndex);

void WriteLanguageIndex(benchmark::State& state)
{
    ScratchFolder scratch;
    std::wstring file = scratch.File().wstring();
    int i = 0;
    for (auto _ : state)
        WritePrivateProfileStringW(L"PREFER", L"LanguageIndex", (++i % 2) != 0 ? L"1" : L"0", file.c_str());
}
BENCHMARK(WriteLanguageIndex)->Unit(benchmark::kMicrosecond);

// The floor: rewriting the same bytes in place, without the temporary file, rename or fsync.
void BareFileRewrite(benchmark::State& state)
{
    ScratchFolder scratch;
    for (auto _ : state) {
        std::ofstream out(scratch.File(), std::ios::trunc);
        out << "[PREFER]\nLanguageIndex=1\n";
    }
}
BENCHMARK(BareFileRewrite)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

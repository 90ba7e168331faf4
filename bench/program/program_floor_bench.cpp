// The session log beside its Qt floor: a bare QPlainTextEdit in the program's font, shown, appending one coloured line
// (appendHtml of one span) at line 100 and at line 100,000 (the program's own append is
// bench_toolkit's BM_RichEditAppendAtLine). And the memory 100,000 log lines take: the program's
// log box (the toolkit's rich edit, appended to as the session window does) beside the bare widget,
// each in a process of its own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QPlainTextEdit>
#include <QProcess>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/skin_window.h"
#include "toolkit/controls/rich_edit_ui.h"
#include "ui/coloured_text.h"

namespace {

long RssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

QString Line(long n)
{
    return QStringLiteral("The network operation failed with status %1").arg(n);
}

void BM_BarePlainTextAppend(benchmark::State& state)
{
    const long lines = static_cast<long>(state.range(0));
    QPlainTextEdit box;
    box.resize(800, 600);
    for (long n = 1; n < lines; ++n)
        box.appendPlainText(Line(n));
    box.show();
    QApplication::processEvents();
    long n = lines;
    for (auto _ : state) {
        box.appendHtml(QStringLiteral("<span style=\"color:#6e7bca\">%1</span>").arg(Line(n++)));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_BarePlainTextAppend)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

class LogWnd : public rd_test::SkinWindow
{
public:
    LogWnd()
        : rd_test::SkinWindow(
            L"<Window size=\"800,600\"><VerticalLayout><RichEdit name=\"log\"/></VerticalLayout></Window>")
    {
    }
    LPCTSTR GetWindowClassName() const override { return L"UIBenchLogWnd"; }
};

constexpr long kMemoryLines = 100000;

// The RSS that 100,000 appended lines add, measured in a process that has done nothing else:
// measured after other benchmarks, the lines reuse the heap those left free, and the figure
// depended on what ran before (13 to 55 MiB for the same log box).
double ProgramLogBoxGrowthMiB()
{
    auto* wnd = new LogWnd;
    wnd->Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 600);
    auto* box = dynamic_cast<CRichEditUI*>(wnd->pm.FindControl(L"log"));
    QApplication::processEvents();
    const long before = RssKiB();
    for (long n = 1; n <= kMemoryLines; ++n)
        AppendColouredText(*box, L"The network operation failed with status " + std::to_wstring(n) + L"\n",
                           n % 3 == 0 ? 0x000000FFu : 0x00CA7B6Eu);
    box->FlushToWidget();
    QApplication::processEvents();
    const double growth = static_cast<double>(RssKiB() - before) / 1024.0;
    DestroyWindow(*wnd);
    CPaintManagerUI::ProcessPendingMessages();
    return growth;
}

double BarePlainTextGrowthMiB()
{
    auto box = std::make_unique<QPlainTextEdit>();
    box->resize(800, 600);
    box->show();
    QApplication::processEvents();
    const long before = RssKiB();
    for (long n = 1; n <= kMemoryLines; ++n)
        box->appendHtml(QStringLiteral("<span style=\"color:#6e7bca\">%1</span>").arg(Line(n)));
    QApplication::processEvents();
    return static_cast<double>(RssKiB() - before) / 1024.0;
}

constexpr const char* kMeasureOption = "--measure-log-memory=";

// Runs this program again to take one of the figures above alone; 0 when that failed.
double GrowthInFreshProcess(const char* which)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kMeasureOption) + QLatin1String(which)});
    if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return 0;
    return QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble();
}

void BM_LogMemory_ProgramLogBox(benchmark::State& state)
{
    double growth = 0;
    for (auto _ : state)
        growth = GrowthInFreshProcess("program");
    if (growth <= 0)
        state.SkipWithError("the measuring process failed");
    state.counters["rss_growth_mib"] = growth;
}
BENCHMARK(BM_LogMemory_ProgramLogBox)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LogMemory_BarePlainText(benchmark::State& state)
{
    double growth = 0;
    for (auto _ : state)
        growth = GrowthInFreshProcess("bare");
    if (growth <= 0)
        state.SkipWithError("the measuring process failed");
    state.counters["rss_growth_mib"] = growth;
}
BENCHMARK(BM_LogMemory_BarePlainText)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The program's font (the toolkit sets it for the whole application), so that the bare widget
    // shapes and draws the same glyphs as the program's log box.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Noto Color Emoji"), QStringLiteral("FreeSerif"), QStringLiteral("Symbola")});
    font.setPixelSize(13);
    QApplication::setFont(font);
    if (argc == 2 && std::strncmp(argv[1], kMeasureOption, std::strlen(kMeasureOption)) == 0) {
        const std::string which = argv[1] + std::strlen(kMeasureOption);
        std::printf("%.3f\n", which == "program" ? ProgramLogBoxGrowthMiB() : BarePlainTextGrowthMiB());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

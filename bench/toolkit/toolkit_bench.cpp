// The session log's append cost on a shown rich edit at line 100 and at line 100,000, and the
// cost of building a window from its skin (create, lay out, "windowinit", destroy).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "tests/support/skin_window.h"
#include "toolkit/controls/rich_edit_ui.h"
#include "ui/coloured_text.h"

namespace {

class BenchWnd : public rd_test::SkinWindow
{
public:
    using rd_test::SkinWindow::SkinWindow;

    LPCTSTR GetWindowClassName() const override { return L"UIBenchWnd"; }
    void Notify(TNotifyUI& msg) override { initialised = initialised || msg.sType == DUI_MSGTYPE_WINDOWINIT; }

    bool initialised = false;
};

std::wstring Line(long n)
{
    return L"The network operation failed with status " + std::to_wstring(n) + L"\n";
}

COLORREF Colour(long n)
{
    return n % 3 == 0 ? 0x000000FFu : 0x00CA7B6Eu;
}

const wchar_t* const kLogSkin
    = L"<Window size=\"800,600\"><VerticalLayout><RichEdit name=\"log\"/></VerticalLayout></Window>";

// A shown log holding `lines` - 1 lines; each iteration appends one more line in the program's
// append sequence and lets the UI thread draw it (flush, layout and paint of the shown widget).
void BM_RichEditAppendAtLine(benchmark::State& state)
{
    const long lines = static_cast<long>(state.range(0));
    auto* wnd = new BenchWnd(kLogSkin);
    wnd->Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 600);
    auto* box = dynamic_cast<CRichEditUI*>(wnd->pm.FindControl(L"log"));
    for (long n = 1; n < lines; ++n)
        AppendColouredText(*box, Line(n), Colour(n));
    box->FlushToWidget();
    QApplication::processEvents();
    long n = lines;
    for (auto _ : state) {
        AppendColouredText(*box, Line(n), Colour(n));
        box->FlushToWidget();
        QApplication::processEvents();
        ++n;
    }
    state.counters["line"] = static_cast<double>(lines);
    DestroyWindow(*wnd);
    CPaintManagerUI::ProcessPendingMessages();
}
BENCHMARK(BM_RichEditAppendAtLine)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Creating a window from one of the program's skins until it reports "windowinit", then
// destroying it.
void BM_BuildWindowFromSkin(benchmark::State& state, const wchar_t* skin)
{
    for (auto _ : state) {
        auto* wnd = new BenchWnd(skin);
        if (wnd->Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 400, 250) == nullptr) {
            state.SkipWithError("the skin could not be built");
            break;
        }
        QElapsedTimer timer;
        timer.start();
        while (!wnd->initialised && timer.elapsed() < 2000)
            QApplication::processEvents();
        DestroyWindow(*wnd);
        CPaintManagerUI::ProcessPendingMessages();
        delete wnd;
    }
}
BENCHMARK_CAPTURE(BM_BuildWindowFromSkin, messageboxdlg, L"messageboxdlg.xml")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BuildWindowFromSkin, yes_no_messageboxdlg, L"yes_no_messageboxdlg.xml")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BuildWindowFromSkin, main_frame_skin, L"skin.xml")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CPaintManagerUI::ProcessPendingMessages();
    const char* source = std::getenv("RD_SOURCE_DIR");
    std::wstring resources = source != nullptr ? QString::fromUtf8(source).toStdWString() + L"/resource"
                                               : QString::fromUtf8(RD_DEFAULT_RESOURCE_DIR).toStdWString();
    CPaintManagerUI::SetResourcePath(resources.c_str());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

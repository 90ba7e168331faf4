// The session log beside its Qt floor: a bare QPlainTextEdit in the program's font, shown, appending one coloured line
// (appendHtml of one span) at line 100 and at line 100,000 (the program's own append is
// bench_toolkit's BM_RichEditAppendAtLine). And the memory 100,000 log lines take: the program's
// log box (the toolkit's rich edit, appended to as the session window does) beside the bare widget.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QPlainTextEdit>

#include <fstream>
#include <memory>
#include <string>

#include "toolkit/controls/rich_edit_ui.h"
#include "toolkit/dialog_builder.h"
#include "toolkit/paint_manager_ui.h"
#include "toolkit/window_wnd.h"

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

class LogWnd : public CWindowWnd
{
public:
    LPCTSTR GetWindowClassName() const override { return L"UIBenchLogWnd"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        if (uMsg == WM_CREATE) {
            pm.Init(m_hWnd);
            CDialogBuilder builder;
            CControlUI* root = builder.Create(
                L"<Window size=\"800,600\"><VerticalLayout><RichEdit name=\"log\"/></VerticalLayout></Window>", nullptr,
                nullptr, &pm);
            return root != nullptr && pm.AttachDialog(root) ? 0 : -1;
        }
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
    CPaintManagerUI pm;
};

// The session window's append sequence: text, colour, paragraph format, scroll, selection reset.
void Append(CRichEditUI* box, const std::wstring& text, COLORREF colour)
{
    const long start = box->GetTextLength();
    box->SetSel(start, start);
    box->ReplaceSel(text.c_str(), false);
    CHARFORMAT2W cf;
    cf.dwMask = CFM_COLOR | CFM_UNDERLINETYPE | CFM_LINK | CFM_UNDERLINE;
    cf.crTextColor = colour;
    box->SetSel(start, box->GetTextLength());
    box->SetSelectionCharFormat(cf);
    PARAFORMAT2 pf;
    pf.dwMask = PFM_STARTINDENT;
    box->SetParaFormat(pf);
    box->EndDown();
    box->SetSel(0, 0);
}

constexpr long kMemoryLines = 100000;

void BM_LogMemory_ProgramLogBox(benchmark::State& state)
{
    double growth = 0;
    for (auto _ : state) {
        auto* wnd = new LogWnd;
        wnd->Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 600);
        auto* box = dynamic_cast<CRichEditUI*>(wnd->pm.FindControl(L"log"));
        QApplication::processEvents();
        const long before = RssKiB();
        for (long n = 1; n <= kMemoryLines; ++n)
            Append(box, L"The network operation failed with status " + std::to_wstring(n) + L"\n",
                   n % 3 == 0 ? 0x000000FFu : 0x00CA7B6Eu);
        box->FlushToWidget();
        QApplication::processEvents();
        growth = static_cast<double>(RssKiB() - before) / 1024.0;
        DestroyWindow(*wnd);
        CPaintManagerUI::ProcessPendingMessages();
    }
    state.counters["rss_growth_mib"] = growth;
}
BENCHMARK(BM_LogMemory_ProgramLogBox)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LogMemory_BarePlainText(benchmark::State& state)
{
    double growth = 0;
    for (auto _ : state) {
        auto box = std::make_unique<QPlainTextEdit>();
        box->resize(800, 600);
        box->show();
        QApplication::processEvents();
        const long before = RssKiB();
        for (long n = 1; n <= kMemoryLines; ++n)
            box->appendHtml(QStringLiteral("<span style=\"color:#6e7bca\">%1</span>").arg(Line(n)));
        QApplication::processEvents();
        growth = static_cast<double>(RssKiB() - before) / 1024.0;
    }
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

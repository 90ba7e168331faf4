// A shown session-log append in the Win32 toolkit (the Windows build, run under Wine by
// scripts/bench-windows.sh): the session page's skin in a shown window, lines appended the way the
// session log appends them (text, colour, paragraph format, scroll to the end, selection reset)
// and each rendered into the Msftedit control before the next. Prints the median time of one
// append around line 100 and around the last line, in microseconds, as "name value" lines.
//   bench_win32_log_append RESOURCE_DIR [LINES]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/controls/rich_edit_ui.h"
#include "toolkit/dialog_builder.h"
#include "toolkit/paint_manager_ui.h"
#include "toolkit/rich_edit_formats.h"
#include "toolkit/window_wnd.h"

namespace {

class LogWindow : public CWindowWnd
{
public:
    LPCTSTR GetWindowClassName() const override { return L"UIBenchLogWindow"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        if (uMsg == WM_CREATE) {
            pm.Init(m_hWnd);
            CDialogBuilder builder;
            CControlUI* root = builder.Create(L"remote_info.xml", nullptr, nullptr, &pm);
            return root != nullptr && pm.AttachDialog(root) ? 0 : -1;
        }
        LRESULT lRes = 0;
        if (pm.MessageHandler(uMsg, wParam, lParam, lRes))
            return lRes;
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
    CPaintManagerUI pm;
};

void Append(CRichEditUI* box, const std::wstring& text, COLORREF colour)
{
    const long start = box->GetTextLength();
    box->SetSel(start, start);
    box->ReplaceSel(text.c_str(), false);
    CHARFORMAT2W format {};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_COLOR | CFM_UNDERLINE | CFM_LINK;
    format.crTextColor = colour;
    box->SetSel(start, box->GetTextLength());
    box->SetSelectionCharFormat(format);
    PARAFORMAT2 paragraph {};
    paragraph.cbSize = sizeof(paragraph);
    paragraph.dwMask = PFM_STARTINDENT;
    box->SetParaFormat(paragraph);
    box->EndDown();
    box->SetSel(0, 0);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_win32_log_append RESOURCE_DIR [LINES]\n");
        return 2;
    }
    const int lines = argc > 2 ? std::max(200, _wtoi(argv[2])) : 5000;
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    CPaintManagerUI::SetResourcePath(argv[1]);
    LogWindow window;
    if (window.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 797, 565) == nullptr) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    CPaintManagerUI::ProcessPendingMessages();
    auto* box = dynamic_cast<CRichEditUI*>(window.pm.FindControl(L"InfoBox"));
    if (box == nullptr)
        return 1;
    std::vector<double> early;
    std::vector<double> late;
    for (int i = 1; i <= lines; ++i) {
        const std::wstring text
            = L"Joining network 12345678  please wait while the network comes up... " + std::to_wstring(i) + L"\n";
        const auto t0 = std::chrono::steady_clock::now();
        Append(box, text, i % 5 == 0 ? RGB(255, 0, 0) : RGB(110, 123, 202));
        box->FlushToWidget();
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        if (i > 50 && i <= 150)
            early.push_back(us);
        if (i > lines - 100)
            late.push_back(us);
        if (i % 100 == 0)
            CPaintManagerUI::ProcessPendingMessages();
    }
    std::printf("append_at_line_100_us %.1f\n", Median(early));
    std::printf("append_at_last_line_us %.1f\n", Median(late));
    std::printf("lines %d\n", lines);
    DestroyWindow(window);
    return 0;
}

// A stand-in program for the window tests under a real X server: the program entry with a small
// frame in place of the main frame, or (with --question) the yes/no question on its own. It
// reports on standard output what a test waits for: "shown" when its frame is laid out,
// "destroyed" when the shutdown destroyed it, "result N" for the question's answer. With
// "--then sysclose" the frame sends itself the system close command once shown, with
// "--then closebutton" it does what the main frame's close button does.

#include <cstdio>
#include <cstring>
#include <string>

#include "app/language_index.h"
#include "app/message_table.h"
#include "program/program_entry.h"
#include "toolkit/paint_manager_ui.h"
#include "toolkit/window_wnd.h"
#include "ui/main_frame_factory.h"
#include "ui/window_chrome.h"
#include "ui/yes_no_message_box_dlg.h"

namespace {

std::string g_then;

class ProbeFrame : public CWindowWnd, public INotifyUI
{
public:
    LPCTSTR GetWindowClassName() const override { return L"UIProbeFrame"; }
    UINT GetClassStyle() const override { return CS_DBLCLKS; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT lRes = 0;
        if (chrome_.HandleMessage(uMsg, wParam, lParam, lRes))
            return lRes;
        if (uMsg == WM_DESTROY) {
            std::printf("destroyed\n");
            std::fflush(stdout);
        }
        return chrome_.PassOn(uMsg, wParam, lParam);
    }
    void OnFinalMessage(HWND) override { delete this; }
    void Notify(TNotifyUI& msg) override
    {
        if (msg.sType == DUI_MSGTYPE_WINDOWINIT) {
            std::printf("shown\n");
            std::fflush(stdout);
            if (g_then == "sysclose") {
                SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
            } else if (g_then == "closebutton") {
                Close(1);
                PostQuitMessage(0);
            }
        }
    }

private:
    CPaintManagerUI pm_;
    CWindowChrome chrome_ {*this, pm_, *this, L"messageboxdlg.xml"};
};

int AskQuestion()
{
    LoadLanguageIndexFromSettings();
    CPaintManagerUI::SetInstance(nullptr);
    CDuiString path = CPaintManagerUI::GetInstancePath();
    path += CDuiString(L"resource");
    CPaintManagerUI::SetResourcePath(path);
    loadMessageTable();
    auto* dialog = new CYesNoMessageBoxDlg(CPaintManagerUI::GetMultiLanguageString(32));
    if (dialog->Create(nullptr, L"BusyBoxDlg", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 0, 0, 450, 350) == nullptr)
        return 100;
    dialog->CenterWindow();
    const UINT result = dialog->ShowModal();
    std::printf("result %u\n", result);
    std::fflush(stdout);
    DestroyRemainingWindows();
    return static_cast<int>(result);
}

} // namespace

CWindowWnd* CreateMainFrame()
{
    return new ProbeFrame();
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--question") == 0)
        return AskQuestion();
    if (argc > 2 && std::strcmp(argv[1], "--then") == 0)
        g_then = argv[2];
    return ProgramEntry(nullptr);
}

/*
 * Looks the title up on each call, so calling again follows a language switch.
 */
#include "ui/program_title.h"

#include "toolkit/paint_manager_ui.h"

void ShowProgramTitle(HWND window)
{
    CDuiString title = CPaintManagerUI::GetMultiLanguageString(kProgramTitleMessage);
    if (window != nullptr && !title.IsEmpty())
        ::SetWindowText(window, title.GetData());
}

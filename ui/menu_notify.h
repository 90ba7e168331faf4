#pragma once
// CMenuNotify: the receiver of the settings menu's notifications. A click on the item at
// position i makes i the interface language (0 English, 1 Chinese, any other position stored as
// it is and read as English): the setting is written to "setting.ini" in the working directory
// when it differs from the current one, and only a successful write changes the current language.
// The message table is reloaded either way and the window of class "UIMainFrame" is told with
// WM_LANGUAGE_CHANGED, so every window redraws its texts.
//
// The main frame registers it with CMenuWnd::SetMenuReceiver, so that every menu window's
// notifications reach it. No data. UI thread.

#include "toolkit/paint_manager_ui.h"

class CMenuNotify : public INotifyUI
{
public:
    void Notify(TNotifyUI& msg) override;

    // The language switch on its own, for the item at index.
    static void ChooseLanguage(int index);
};

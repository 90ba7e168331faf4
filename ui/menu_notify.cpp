/*
 * Turns a click on a menu item into a language switch: the item's position becomes the language
 * index, which is saved and made current before the message table is reloaded and the main frame
 * is notified.
 */
#include "ui/menu_notify.h"

#include "app/language_index.h"
#include "app/message_table.h"
#include "app/settings.h"
#include "toolkit/ui_lib.h"
#include "ui/ui_messages.h"

void CMenuNotify::Notify(TNotifyUI& msg)
{
    if (msg.sType != DUI_MSGTYPE_ITEMCLICK || msg.pSender == nullptr)
        return;
    CPaintManagerUI* manager = msg.pSender->GetManager();
    if (manager == nullptr || manager->GetRoot() == nullptr)
        return;
    auto* item = dynamic_cast<CMenuElementUI*>(msg.pSender);
    if (item == nullptr)
        return;
    int index = item->GetIndex();
    if (index < 0)
        return;
    ChooseLanguage(index);
}

void CMenuNotify::ChooseLanguage(int index)
{
    if (index != GetCurrentLanguageIndex() && WriteLanguageIndexSetting(index))
        SetCurrentLanguageIndex(index);
    // Reloaded before the post, so the table is renewed by the time the frame handles the message.
    loadMessageTable();
    if (HWND frame = FindWindow(L"UIMainFrame", nullptr))
        PostMessage(frame, WM_LANGUAGE_CHANGED, 0, 0);
}

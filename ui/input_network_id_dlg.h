#pragma once
// CInputNetworkIdDlg: the modal dialog that asks for the network to join. It accepts exactly eight
// ASCII decimal digits in "nw_id" and hands them back in enteredNetworkId; anything else brings up
// the yes/no question of message 32 (yes: correct the entry; any other answer: close with no
// network). Enter in "nw_id" acts as "btn_ok", Esc as "btn_cancel" (the skin's default and cancel
// buttons).
//
// Ownership: create with new; it deletes itself once its window is gone, as every window of the
// program does. Just before, it hands enteredNetworkId (empty for none) to the closing handler,
// however the window went: a button, Esc, or its destruction from outside. UI thread only.

#include <functional>

#include "toolkit/paint_manager_ui.h"
#include "toolkit/window_wnd.h"
#include "ui/window_chrome.h"

class CInputNetworkIdDlg : public CWindowWnd, public INotifyUI
{
public:
    // onClosed: called once, as the window goes, with what the dialog accepted; may be empty.
    explicit CInputNetworkIdDlg(std::function<void(const CDuiString& enteredNetworkId)> onClosed = {});

    // The acceptance rule: exactly eight characters, each an ASCII digit. Nothing is trimmed.
    static bool IsNetworkNumber(const CDuiString& text);

    LPCTSTR GetWindowClassName() const override;
    UINT GetClassStyle() const override;
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;
    void Notify(TNotifyUI& msg) override;

    CPaintManagerUI& GetPaintManager() { return paintManager_; }

    // Puts number into "nw_id", selected whole, so that typing replaces it and Enter takes it.
    // After Create; the session window offers the last number used (empty: nothing offered).
    void OfferNetworkNumber(const CDuiString& number);

    // Empty, or the eight digits that "btn_ok" accepted.
    CDuiString enteredNetworkId;

    // Asks the question for a rejected entry and returns the answer (IDYES keeps the dialog open).
    // The default shows CYesNoMessageBoxDlg modally; tests put their own answer here.
    std::function<UINT(const CDuiString& question)> askQuestion;

private:
    ~CInputNetworkIdDlg() override = default;

    UINT ShowQuestion(const CDuiString& question);

    std::function<void(const CDuiString&)> onClosed_;
    CPaintManagerUI paintManager_;
    CWindowChrome chrome_;
};

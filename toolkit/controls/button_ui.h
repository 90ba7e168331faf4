#pragma once
// CButtonUI: a push button (class "Button"); a click raises the "click" notification.

#include "toolkit/controls/label_ui.h"

class CButtonUI : public CLabelUI
{
public:
    LPCTSTR GetClass() const override;
#ifndef _WIN32
    QWidget* CreateWidget(QWidget* parent) override; // Qt backend
#endif
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

    // Raises "click" as a user's click does (enabled buttons only); UI thread.
    virtual bool Activate();

protected:
#ifndef _WIN32
    void ApplyToWidget() override; // Qt backend
#endif
};

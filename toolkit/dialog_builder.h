#pragma once
// CDialogBuilder: builds a control tree from an XML skin (docs/toolkit-skin-format.md).
// UI thread. A skin that cannot be read or parsed gives null; nothing throws.

#include "toolkit/core/dui_string.h"
#include "toolkit/window_messages.h"

class CControlUI;
class CPaintManagerUI;

// Creates controls for element names the toolkit does not know; return null to skip the element.
class IDialogBuilderCallback
{
public:
    virtual CControlUI* CreateControl(LPCTSTR pstrClass) = 0;
    virtual ~IDialogBuilderCallback() = default;
};

class CDialogBuilder
{
public:
    // xml: a file name relative to the resource path, or the skin itself when it begins with '<'.
    // type: null or L"xml" (skins are XML files). The root element <Window> carries the window
    // attributes, which go to pManager when given; its first control element becomes the root of
    // the returned tree (owned by the caller until CPaintManagerUI::AttachDialog takes it). With
    // pParent (a container) the built root is added to it as an item.
    CControlUI* Create(LPCTSTR xml, LPCTSTR type = nullptr, IDialogBuilderCallback* pCallback = nullptr,
                       CPaintManagerUI* pManager = nullptr, CControlUI* pParent = nullptr);

    // Why the last Create gave null (for logs and tests); empty after success.
    const CDuiString& GetLastError() const { return lastError_; }

private:
    CDuiString lastError_;
};

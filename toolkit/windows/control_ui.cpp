// CControlUI in the Win32 backend: focus, position and updates; the paint manager paints it.
#include "toolkit/controls/control_ui.h"

#include "toolkit/controls/container_ui.h"
#include "toolkit/windows/control_private.h"
#include "toolkit/windows/keyboard_focus.h"
#include "toolkit/windows/paint_manager_private.h"

using namespace toolkit;

namespace {
// Does nothing while the control has no manager or the manager has no private part, so properties
// can be set before the control is attached.
void RequestUpdate(const ControlPrivate& d, bool relayout)
{
    if (d.manager != nullptr && d.manager->GetPrivate() != nullptr)
        d.manager->GetPrivate()->RequestUpdate(relayout);
}
} // namespace

CControlUI::CControlUI()
    : d_(std::make_unique<ControlPrivate>())
{
}

toolkit::ControlState& CControlUI::State() const
{
    return *d_;
}

void CControlUI::StateChanged(bool relayout)
{
    RequestUpdate(*d_, relayout);
    // A focused control disabled or hidden on the UI thread hands the focus on at once, as on Qt
    // (from a work thread: when the window follows the change).
    if (d_->manager != nullptr && d_->manager->GetPrivate() != nullptr && IsUIThread())
        PassOnLostFocus(d_->manager);
}

// The native window may already have been destroyed along with its parent window, hence the
// IsWindow test.
CControlUI::~CControlUI()
{
    if (d_->native != nullptr && IsWindow(d_->native))
        DestroyWindow(d_->native);
}

void CControlUI::SetFocus()
{
    if (!IsUIThread())
        return;
    if (d_->manager != nullptr && d_->manager->GetPrivate() != nullptr)
        FocusOn(d_->manager, this);
    else if (d_->native != nullptr)
        ::SetFocus(d_->native);
}

bool CControlUI::IsFocused() const
{
    if (d_->native != nullptr)
        return ::GetFocus() == d_->native;
    const PaintManagerPrivate* m = d_->manager != nullptr ? d_->manager->GetPrivate() : nullptr;
    return m != nullptr && m->focused == this && ::GetFocus() == m->hwnd;
}

RECT CControlUI::GetPos() const
{
    return d_->pos;
}

void CControlUI::SetFixedWidth(int cx)
{
    d_->fixedWidth = cx;
    RequestUpdate(*d_, true);
}

void CControlUI::SetFixedHeight(int cy)
{
    d_->fixedHeight = cy;
    RequestUpdate(*d_, true);
}

void CControlUI::NeedUpdate()
{
    RequestUpdate(*d_, true);
}

// Makes the same request as NeedUpdate, as the manager is asked and not the parent.
void CControlUI::NeedParentUpdate()
{
    RequestUpdate(*d_, true);
}

// Repaints without a new layout, for changes that leave sizes alone.
void CControlUI::Invalidate()
{
    RequestUpdate(*d_, false);
}

// CMenuWnd in the Qt backend: a top-most pop-up sized to its items and kept on the work area.
#include "toolkit/menu_wnd.h"

#include <QLayout>
#include <QWidget>

#include <algorithm>

#include "toolkit/controls/container_ui.h"
#include "toolkit/controls/control_ui.h"
#include "toolkit/controls/menu_element_ui.h"
#include "toolkit/qt/control_widget.h"
#include "toolkit/qt/toolkit_app.h"
#include "toolkit/qt/window_access.h"
#include "toolkit/qt/window_record.h"

using namespace toolkit;

void CMenuWnd::Init(CMenuElementUI*, LPCTSTR xml, LPCTSTR pSkinType, POINT point)
{
    xml_ = CDuiString(xml != nullptr ? xml : L"");
    point_ = point;
    (void)pSkinType;
    // The record is marked as a pop-up before its window is shown (WS_VISIBLE is left out).
    if (Create(parent_, L"", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, point.x,
               point.y, 0, 0)
        == nullptr) {
        delete this;
        return;
    }
    ::ShowWindow(m_hWnd, SW_SHOW);
}

LRESULT CMenuWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_CREATE: {
        auto record = registry::Find(m_hWnd);
        if (record)
            record->popup = true;
        ApplyWindowFlags(record);
        CControlUI* root = BuildMenu();
        if (root == nullptr)
            return -1;
        if (record && record->widget) {
            QWidget* w = record->widget;
            SIZE size = paintManager_.GetInitSize();
            if (size.cx <= 0 || size.cy <= 0) {
                w->layout()->activate();
                QSize hint = WidgetOf(*root)->sizeHint().expandedTo(QSize(120, 32));
                int items = 0;
                if (auto* list = dynamic_cast<CContainerUI*>(root))
                    items = list->GetCount();
                hint.setHeight(std::max(hint.height(), items * 32 + 8));
                w->resize(hint);
            }
            // Keep the menu on the work area of its monitor.
            const QRect work = MonitorRect(record, true);
            QRect g(QPoint(point_.x, point_.y), w->size());
            if (g.right() > work.right())
                g.moveRight(work.right());
            if (g.bottom() > work.bottom())
                g.moveBottom(work.bottom());
            if (g.left() < work.left())
                g.moveLeft(work.left());
            if (g.top() < work.top())
                g.moveTop(work.top());
            w->move(g.topLeft());
        }
        return 0;
    }
    case WM_SYSCOMMAND:
        // Closing a pop-up (a click outside it, the window manager) ends only the menu.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            Close(0);
            return 0;
        }
        break;
    case WM_KEYDOWN:
        break;
    case WM_NCHITTEST:
        return HTCLIENT;
    default:
        break;
    }
    LRESULT lRes = 0;
    if (paintManager_.MessageHandler(uMsg, wParam, lParam, lRes))
        return lRes;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

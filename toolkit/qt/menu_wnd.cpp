// CMenuWnd in the Qt backend: a top-most pop-up sized to its items and kept on the work area.
#include "toolkit/menu_wnd.h"

#include <QLayout>
#include <QWidget>

#include <algorithm>

#include "toolkit/controls/control_ui.h"
#include "toolkit/controls/menu_element_ui.h"
#include "toolkit/qt/control_widget.h"
#include "toolkit/qt/toolkit_app.h"
#include "toolkit/qt/window_access.h"
#include "toolkit/qt/window_record.h"

using namespace toolkit;

void CMenuWnd::OnMenuShown() { }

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
                hint.setHeight(std::max(hint.height(), DefaultMenuHeight(root)));
                w->resize(hint);
            }
            // Keep the menu on the work area of its monitor.
            const QRect work = MonitorRect(record, true);
            const POINT at
                = KeptOnWorkArea(point_, {w->width(), w->height()},
                                 {work.left(), work.top(), work.left() + work.width(), work.top() + work.height()});
            w->move(at.x, at.y);
        }
        return 0;
    }
    default:
        break;
    }
    return HandleMenuMessage(uMsg, wParam, lParam);
}

#include "toolkit/qt/accessible_controls.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include "toolkit/controls/option_ui.h"
#include "toolkit/core/control_state.h"
#include "toolkit/qt/control_private.h"
#include "toolkit/qt/control_widget.h"
#include "toolkit/qt/native_window.h"

namespace toolkit {
namespace {

    // The control whose own widget this is (not an ancestor's).
    CControlUI* OwnControl(QWidget* widget)
    {
        CControlUI* control = ControlOfWidget(widget);
        return control != nullptr && WidgetOf(*control) == widget ? control : nullptr;
    }

    bool IsPageTabList(CControlUI* control)
    {
        return control != nullptr && AttributeOf(*control->GetPrivate(), L"accrole") == L"pagetablist";
    }

    // A top-level window of the toolkit: a frame named by its title (Qt names a plain widget a
    // filler), a dialog when it has an owner.
    class WindowAccessible : public QAccessibleWidget
    {
    public:
        explicit WindowAccessible(QWidget* widget)
            : QAccessibleWidget(widget,
                                widget->parentWidget() != nullptr || widget->windowModality() != Qt::NonModal
                                    ? QAccessible::Dialog
                                    : QAccessible::Window)
        {
        }
    };

    // An option of a page tab list: a page tab, selected while its page is shown, pressed by the
    // default action as a click would.
    class PageTabAccessible : public QAccessibleWidget
    {
    public:
        explicit PageTabAccessible(QWidget* widget)
            : QAccessibleWidget(widget, QAccessible::PageTab)
        {
        }

        QString text(QAccessible::Text t) const override
        {
            if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
                if (auto* button = qobject_cast<QAbstractButton*>(widget()))
                    return button->text();
            return QAccessibleWidget::text(t);
        }

        QAccessible::State state() const override
        {
            QAccessible::State s = QAccessibleWidget::state();
            s.selectable = true;
            auto* option = dynamic_cast<COptionUI*>(OwnControl(widget()));
            s.selected = option != nullptr && option->IsSelected();
            return s;
        }

        QStringList actionNames() const override
        {
            return QStringList {pressAction()} + QAccessibleWidget::actionNames();
        }

        void doAction(const QString& actionName) override
        {
            if (actionName == pressAction()) {
                if (auto* button = qobject_cast<QAbstractButton*>(widget()))
                    button->click();
                return;
            }
            QAccessibleWidget::doAction(actionName);
        }
    };

    QAccessibleInterface* MakeAccessible(const QString& /*className*/, QObject* object)
    {
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget == nullptr)
            return nullptr;
        if (widget->isWindow() && dynamic_cast<NativeWindow*>(widget) != nullptr)
            return new WindowAccessible(widget);
        CControlUI* control = OwnControl(widget);
        if (control == nullptr)
            return nullptr;
        if (IsPageTabList(control))
            return new QAccessibleWidget(widget, QAccessible::PageTabList);
        if (dynamic_cast<COptionUI*>(control) != nullptr && IsPageTabList(control->GetParent()))
            return new PageTabAccessible(widget);
        return nullptr;
    }

} // namespace

void InstallAccessibleControls()
{
    QAccessible::installFactory(MakeAccessible);
}

} // namespace toolkit

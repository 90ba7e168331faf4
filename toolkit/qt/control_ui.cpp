// CControlUI in the Qt backend: the widget of every control, styled from the skin's attributes,
// following the control's state on the UI thread.
#include "toolkit/controls/control_ui.h"

#include <QCoreApplication>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <atomic>

#include "toolkit/controls/container_ui.h"
#include "toolkit/core/appearance.h"
#include "toolkit/paint_manager_ui.h"
#include "toolkit/qt/control_private.h"
#include "toolkit/qt/control_widget.h"
#include "toolkit/qt/toolkit_app.h"

namespace toolkit {
namespace {
    std::atomic<unsigned> g_controlSerial {0};
    const char* const kControlProperty = "rdControl";

    bool OnUiThread()
    {
        QCoreApplication* app = QCoreApplication::instance();
        return app != nullptr && QThread::currentThread() == app->thread();
    }
} // namespace

QMargins ToQMargins(const LayoutMargins& margins)
{
    return {margins.left, margins.top, margins.right, margins.bottom};
}

QRect ToQRect(const LayoutRect& rect)
{
    return {QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)};
}

Qt::Alignment ParseAlign(const std::wstring& value, Qt::Alignment fallback)
{
    TextAlign from;
    if (fallback & Qt::AlignHCenter)
        from.horizontal = HorizontalAlign::kCenter;
    else if (fallback & Qt::AlignRight)
        from.horizontal = HorizontalAlign::kRight;
    if (fallback & Qt::AlignTop)
        from.vertical = VerticalAlign::kTop;
    else if (fallback & Qt::AlignBottom)
        from.vertical = VerticalAlign::kBottom;
    const TextAlign align = ParseAlign(value, from);
    Qt::Alignment h = Qt::AlignLeft;
    if (align.horizontal == HorizontalAlign::kCenter)
        h = Qt::AlignHCenter;
    else if (align.horizontal == HorizontalAlign::kRight)
        h = Qt::AlignRight;
    Qt::Alignment v = Qt::AlignVCenter;
    if (align.vertical == VerticalAlign::kTop)
        v = Qt::AlignTop;
    else if (align.vertical == VerticalAlign::kBottom)
        v = Qt::AlignBottom;
    return h | v;
}

QString BuildStyleSheet(const ControlPrivate& d, const char* selector, bool selected, bool button)
{
    const Appearance look = AppearanceOf(d);
    auto css = [](const SkinColour& c) {
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red).arg(c.green).arg(c.blue).arg(c.alpha);
    };
    // The first of the colours that the skin gives.
    auto first = [](std::initializer_list<const std::optional<SkinColour>*> colours) -> std::optional<SkinColour> {
        for (const std::optional<SkinColour>* c : colours)
            if (c->has_value())
                return *c;
        return std::nullopt;
    };
    const QString id = QStringLiteral("%1#%2").arg(QString::fromLatin1(selector), d.objectName);

    QString base;
    // The selected colour when selected and set, the plain colour otherwise.
    const std::optional<SkinColour> background
        = selected ? first({&look.selectedBackground, &look.background}) : look.background;
    if (background)
        base += QStringLiteral("background-color:%1;").arg(css(*background));
    else if (button)
        base += QStringLiteral("background-color:transparent;");
    if (const auto text = selected ? first({&look.selectedText, &look.text}) : look.text)
        base += QStringLiteral("color:%1;").arg(css(*text));
    if (look.border && look.borderSize)
        base += QStringLiteral("border:%1px solid %2;").arg(*look.borderSize).arg(css(*look.border));
    else if (button)
        base += QStringLiteral("border:none;");
    if (look.borderRound)
        base += QStringLiteral("border-radius:%1px;").arg(*look.borderRound);
    if (look.fontSize)
        base += QStringLiteral("font-size:%1px;").arg(*look.fontSize);
    if (look.bold)
        base += QStringLiteral("font-weight:bold;");
    if (look.textPadding) {
        const LayoutMargins& m = *look.textPadding;
        base += QStringLiteral("padding:%1px %2px %3px %4px;").arg(m.top).arg(m.right).arg(m.bottom).arg(m.left);
    }
    if (button) {
        const Qt::Alignment align = ParseAlign(AttributeOf(d, L"align"), Qt::AlignHCenter);
        if (align & Qt::AlignLeft)
            base += QStringLiteral("text-align:left;");
        else if (align & Qt::AlignRight)
            base += QStringLiteral("text-align:right;");
    }
    QString sheet = QStringLiteral("%1{%2}").arg(id, base);
    if (button) {
        QString hover;
        if (!selected && look.hotBackground)
            hover += QStringLiteral("background-color:%1;").arg(css(*look.hotBackground));
        if (!selected && look.hotText)
            hover += QStringLiteral("color:%1;").arg(css(*look.hotText));
        if (!hover.isEmpty())
            sheet += QStringLiteral("%1:hover{%2}").arg(id, hover);
        if (look.pushedBackground)
            sheet += QStringLiteral("%1:pressed{background-color:%2;}").arg(id, css(*look.pushedBackground));
    }
    // The keyboard's mark, by the shared rule (a focus colour, else the text colour shown).
    LookState focusedState;
    focusedState.button = button;
    focusedState.selected = selected;
    focusedState.focused = true;
    if (const Look focusedLook = LookIn(look, focusedState); (look.focusBorder || look.text) && focusedLook.border)
        sheet += QStringLiteral("%1:focus{border:%2px solid %3;}")
                     .arg(id)
                     .arg(FocusBorderWidth(look))
                     .arg(css(*focusedLook.border));
    QString disabled;
    if (look.disabledBackground)
        disabled += QStringLiteral("background-color:%1;").arg(css(*look.disabledBackground));
    if (look.disabledText)
        disabled += QStringLiteral("color:%1;").arg(css(*look.disabledText));
    if (!disabled.isEmpty())
        sheet += QStringLiteral("%1:disabled{%2}").arg(id, disabled);
    return sheet;
}

CControlUI* ControlOfWidget(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        QVariant v = w->property(kControlProperty);
        if (v.isValid())
            return reinterpret_cast<CControlUI*>(v.value<quintptr>());
        if (w->isWindow())
            break;
    }
    return nullptr;
}

void InitWidget(CControlUI* control, QWidget* widget)
{
    ControlPrivate& d = *control->GetPrivate();
    d.widget = widget;
    widget->setObjectName(d.objectName);
    widget->setProperty(kControlProperty, QVariant::fromValue(reinterpret_cast<quintptr>(control)));
    // Free dimensions share the layout's space whatever the content asks for; fixed ones keep
    // their size (an ignored policy would also ignore the fixed size when placing).
    widget->setSizePolicy(d.fixedWidth >= 0 ? QSizePolicy::Fixed : QSizePolicy::Ignored,
                          d.fixedHeight >= 0 ? QSizePolicy::Fixed : QSizePolicy::Ignored);
    if (d.fixedWidth >= 0)
        widget->setFixedWidth(d.fixedWidth);
    if (d.fixedHeight >= 0)
        widget->setFixedHeight(d.fixedHeight);
    if (d.minWidth >= 0)
        widget->setMinimumWidth(d.minWidth);
    if (d.minHeight >= 0)
        widget->setMinimumHeight(d.minHeight);
    if (d.maxWidth >= 0)
        widget->setMaximumWidth(d.maxWidth);
    if (d.maxHeight >= 0)
        widget->setMaximumHeight(d.maxHeight);
    auto it = d.attributes.find(L"cursor");
    if (it != d.attributes.end()) {
        if (it->second == L"hand")
            widget->setCursor(Qt::PointingHandCursor);
        else if (it->second == L"ibeam")
            widget->setCursor(Qt::IBeamCursor);
        else
            widget->setCursor(Qt::ArrowCursor);
    }
}

QWidget* WidgetOf(const CControlUI& control)
{
    return control.GetPrivate()->widget;
}

QWidget* CreatePlainWidget(CControlUI& control, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setAttribute(Qt::WA_StyledBackground, true);
    InitWidget(&control, widget);
    ApplyToWidget(control);
    return widget;
}

void ApplyToPlainWidget(CControlUI& control)
{
    ControlPrivate& d = *control.GetPrivate();
    QWidget* w = d.widget;
    if (w == nullptr)
        return;
    bool enabled;
    bool visible;
    {
        std::lock_guard lock(d.mutex);
        enabled = d.enabled;
        visible = d.visible;
    }
    w->setEnabled(enabled);
    // An item with an outer margin sits in a holder cell, which takes the item's place.
    QWidget* placed = w;
    if (w->parentWidget() != nullptr && w->parentWidget()->property("rdCell").isValid())
        placed = w->parentWidget();
    if (placed->isHidden() == visible)
        placed->setVisible(visible);
    if (placed != w && w->isHidden())
        w->setVisible(true);
    w->setToolTip(QString::fromStdWString(d.ShownTooltip()));
    const QString accessibleName = QString::fromStdWString(AccessibleName(d));
    if (!accessibleName.isEmpty() && w->accessibleName() != accessibleName)
        w->setAccessibleName(accessibleName);
    const QString sheet = BuildStyleSheet(d, "QWidget", false, false);
    if (w->styleSheet() != sheet)
        w->setStyleSheet(sheet);
}

void RunOnUiThread(CControlUI& control, std::function<void()> fn)
{
    if (OnUiThread()) {
        fn();
        return;
    }
    if (ControlAgent* agent = control.GetPrivate()->agent.get())
        PostCall(agent, std::move(fn));
}

void ApplySoon(CControlUI& control)
{
    CControlUI* self = &control;
    RunOnUiThread(control, [self] { ApplyToWidget(*self); });
}

} // namespace toolkit

using namespace toolkit;

CControlUI::CControlUI()
    : d_(std::make_unique<ControlPrivate>())
{
    d_->objectName = QStringLiteral("rdc%1").arg(++g_controlSerial);
    d_->agent = std::make_unique<ControlAgent>();
}

toolkit::ControlState& CControlUI::State() const
{
    return *d_;
}

void CControlUI::StateChanged(bool)
{
    ApplySoon(*this);
}

CControlUI::~CControlUI()
{
    // The widget may be in the middle of its own event (a click that closed the window): it goes
    // later, without links back to this control.
    d_->agent.reset();
    if (d_->widget) {
        d_->widget->setProperty("rdControl", QVariant());
        d_->widget->hide();
        d_->widget->deleteLater();
    }
}

void CControlUI::SetFocus()
{
    RunOnUiThread(*this, [this] {
        if (d_->widget)
            d_->widget->setFocus(Qt::OtherFocusReason);
    });
}

bool CControlUI::IsFocused() const
{
    return d_->widget && d_->widget->hasFocus();
}

RECT CControlUI::GetPos() const
{
    RECT rc;
    QWidget* w = d_->widget;
    if (w == nullptr)
        return rc;
    QWidget* top = w->window();
    QPoint origin = w->mapTo(top, QPoint(0, 0));
    // Positions are relative to the toolkit window the control is in.
    for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (p->property("rdWindow").isValid()) {
            origin = w->mapTo(p, QPoint(0, 0));
            break;
        }
    }
    rc.left = origin.x();
    rc.top = origin.y();
    rc.right = origin.x() + w->width();
    rc.bottom = origin.y() + w->height();
    return rc;
}

void CControlUI::SetFixedWidth(int cx)
{
    d_->fixedWidth = cx;
    if (d_->widget && cx >= 0) {
        d_->widget->setFixedWidth(cx);
        QSizePolicy policy = d_->widget->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Fixed);
        d_->widget->setSizePolicy(policy);
    }
}

void CControlUI::SetFixedHeight(int cy)
{
    d_->fixedHeight = cy;
    if (d_->widget && cy >= 0) {
        d_->widget->setFixedHeight(cy);
        QSizePolicy policy = d_->widget->sizePolicy();
        policy.setVerticalPolicy(QSizePolicy::Fixed);
        d_->widget->setSizePolicy(policy);
    }
}

void CControlUI::NeedUpdate()
{
    RunOnUiThread(*this, [this] {
        std::vector<CControlUI*> stack {this};
        while (!stack.empty()) {
            CControlUI* c = stack.back();
            stack.pop_back();
            ApplyToWidget(*c);
            if (QWidget* w = WidgetOf(*c)) {
                w->updateGeometry();
                w->update();
            }
            if (auto* container = dynamic_cast<CContainerUI*>(c))
                for (int i = 0; i < container->GetCount(); ++i)
                    stack.push_back(container->GetItemAt(i));
        }
    });
}

void CControlUI::NeedParentUpdate()
{
    if (d_->parent != nullptr)
        d_->parent->NeedUpdate();
    else
        NeedUpdate();
}

void CControlUI::Invalidate()
{
    RunOnUiThread(*this, [this] {
        if (d_->widget)
            d_->widget->update();
    });
}

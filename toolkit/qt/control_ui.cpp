#include "toolkit/controls/control_ui.h"

#include <QCoreApplication>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cwchar>

#include "toolkit/controls/container_ui.h"
#include "toolkit/core/multi_language_string_store.h"
#include "toolkit/qt/control_private.h"
#include "toolkit/qt/toolkit_app.h"
#include "toolkit/paint_manager_ui.h"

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

bool ParseBool(const std::wstring& value)
{
    return value == L"true" || value == L"1" || value == L"yes";
}

int ParseInt(const std::wstring& value)
{
    return static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
}

namespace {
    std::vector<int> ParseInts(const std::wstring& value)
    {
        std::vector<int> numbers;
        const wchar_t* p = value.c_str();
        while (*p != 0) {
            wchar_t* end = nullptr;
            long n = std::wcstol(p, &end, 10);
            if (end == p) {
                ++p;
                continue;
            }
            numbers.push_back(static_cast<int>(n));
            p = end;
        }
        return numbers;
    }
} // namespace

QMargins ParseMargins(const std::wstring& value)
{
    auto n = ParseInts(value);
    n.resize(4, n.empty() ? 0 : n[0]);
    return QMargins(n[0], n[1], n[2], n[3]);
}

QRect ParseRect(const std::wstring& value)
{
    auto n = ParseInts(value);
    n.resize(4, 0);
    return QRect(QPoint(n[0], n[1]), QPoint(n[2] - 1, n[3] - 1));
}

bool ParseColor(const std::wstring& value, QString& css)
{
    std::wstring hex = value;
    if (!hex.empty() && hex[0] == L'#')
        hex = hex.substr(1);
    else if (hex.size() > 2 && hex[0] == L'0' && (hex[1] == L'x' || hex[1] == L'X'))
        hex = hex.substr(2);
    if (hex.size() != 6 && hex.size() != 8)
        return false;
    wchar_t* end = nullptr;
    unsigned long v = std::wcstoul(hex.c_str(), &end, 16);
    if (end == nullptr || *end != 0)
        return false;
    unsigned a = hex.size() == 8 ? static_cast<unsigned>((v >> 24) & 0xFF) : 255u;
    unsigned r = static_cast<unsigned>((v >> 16) & 0xFF);
    unsigned g = static_cast<unsigned>((v >> 8) & 0xFF);
    unsigned b = static_cast<unsigned>(v & 0xFF);
    css = QStringLiteral("rgba(%1,%2,%3,%4)").arg(r).arg(g).arg(b).arg(a);
    return true;
}

Qt::Alignment ParseAlign(const std::wstring& value, Qt::Alignment fallback)
{
    Qt::Alignment h = fallback & Qt::AlignHorizontal_Mask;
    Qt::Alignment v = fallback & Qt::AlignVertical_Mask;
    // Words separated by commas, blanks or '|': left, center, right, top, vcenter, bottom.
    std::wstring word;
    auto take = [&] {
        if (word == L"left")
            h = Qt::AlignLeft;
        else if (word == L"center" || word == L"hcenter")
            h = Qt::AlignHCenter;
        else if (word == L"right")
            h = Qt::AlignRight;
        else if (word == L"top")
            v = Qt::AlignTop;
        else if (word == L"vcenter")
            v = Qt::AlignVCenter;
        else if (word == L"bottom")
            v = Qt::AlignBottom;
        word.clear();
    };
    for (wchar_t c : value) {
        if (c == L',' || c == L' ' || c == L'|')
            take();
        else
            word.push_back(c);
    }
    take();
    return h | v;
}

std::wstring TextFromStore(int id, const std::wstring& fallback)
{
    std::wstring text;
    if (id != 0 && multi_language_string_store::Get(id, text))
        return text;
    return fallback;
}

QString BuildStyleSheet(const ControlPrivate& d, const char* selector, bool selected, bool button)
{
    auto attr = [&d](const wchar_t* name) -> std::wstring {
        auto it = d.attributes.find(name);
        return it == d.attributes.end() ? std::wstring() : it->second;
    };
    auto color = [&](const wchar_t* name, QString& css) { return ParseColor(attr(name), css); };
    const QString id = QStringLiteral("%1#%2").arg(QString::fromLatin1(selector), d.objectName);

    QString base;
    QString c;
    // The selected colour when selected and set, the plain colour otherwise.
    if ((selected && color(L"selectedbkcolor", c)) || color(L"bkcolor", c))
        base += QStringLiteral("background-color:%1;").arg(c);
    else if (button)
        base += QStringLiteral("background-color:transparent;");
    if ((selected && color(L"selectedtextcolor", c)) || color(L"textcolor", c))
        base += QStringLiteral("color:%1;").arg(c);
    const std::wstring borderSize = attr(L"bordersize");
    if (color(L"bordercolor", c) && !borderSize.empty())
        base += QStringLiteral("border:%1px solid %2;").arg(ParseInt(borderSize)).arg(c);
    else if (button)
        base += QStringLiteral("border:none;");
    const std::wstring round = attr(L"borderround");
    if (!round.empty())
        base += QStringLiteral("border-radius:%1px;").arg(ParseInt(round));
    const std::wstring fontSize = attr(L"fontsize");
    if (!fontSize.empty())
        base += QStringLiteral("font-size:%1px;").arg(ParseInt(fontSize));
    if (ParseBool(attr(L"bold")))
        base += QStringLiteral("font-weight:bold;");
    const std::wstring textPadding = attr(L"textpadding");
    if (!textPadding.empty()) {
        QMargins m = ParseMargins(textPadding);
        base
            += QStringLiteral("padding:%1px %2px %3px %4px;").arg(m.top()).arg(m.right()).arg(m.bottom()).arg(m.left());
    }
    if (button) {
        const Qt::Alignment align = ParseAlign(attr(L"align"), Qt::AlignHCenter);
        if (align & Qt::AlignLeft)
            base += QStringLiteral("text-align:left;");
        else if (align & Qt::AlignRight)
            base += QStringLiteral("text-align:right;");
    }
    QString sheet = QStringLiteral("%1{%2}").arg(id, base);
    if (button) {
        QString hover;
        if (!selected && color(L"hotbkcolor", c))
            hover += QStringLiteral("background-color:%1;").arg(c);
        if (!selected && color(L"hottextcolor", c))
            hover += QStringLiteral("color:%1;").arg(c);
        if (!hover.isEmpty())
            sheet += QStringLiteral("%1:hover{%2}").arg(id, hover);
        if (color(L"pushedbkcolor", c))
            sheet += QStringLiteral("%1:pressed{background-color:%2;}").arg(id, c);
    }
    if (color(L"focusbordercolor", c))
        sheet
            += QStringLiteral("%1:focus{border:%2px solid %3;}").arg(id).arg(std::max(1, ParseInt(borderSize))).arg(c);
    QString disabled;
    if (color(L"disabledbkcolor", c))
        disabled += QStringLiteral("background-color:%1;").arg(c);
    if (color(L"disabledtextcolor", c))
        disabled += QStringLiteral("color:%1;").arg(c);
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

} // namespace toolkit

using namespace toolkit;

CControlUI::CControlUI()
    : d_(std::make_unique<ControlPrivate>())
{
    d_->objectName = QStringLiteral("rdc%1").arg(++g_controlSerial);
    d_->agent = std::make_unique<ControlAgent>();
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

LPCTSTR CControlUI::GetClass() const
{
    return L"Control";
}

CDuiString CControlUI::GetName() const
{
    std::lock_guard lock(d_->mutex);
    return CDuiString(d_->name);
}

void CControlUI::SetName(LPCTSTR pstrName)
{
    std::lock_guard lock(d_->mutex);
    d_->name = pstrName != nullptr ? pstrName : L"";
}

CPaintManagerUI* CControlUI::GetManager() const
{
    return d_->manager;
}

CControlUI* CControlUI::GetParent() const
{
    return d_->parent;
}

CDuiString CControlUI::GetText() const
{
    std::lock_guard lock(d_->mutex);
    return CDuiString(TextFromStore(d_->textId, d_->text));
}

void CControlUI::SetText(LPCTSTR pstrText)
{
    std::wstring text = pstrText != nullptr ? pstrText : L"";
    ChangeState([&](ControlPrivate& d) {
        d.text = std::move(text);
        d.textId = 0;
    });
}

int CControlUI::GetTextId() const
{
    std::lock_guard lock(d_->mutex);
    return d_->textId;
}

void CControlUI::SetTextId(int id)
{
    ChangeState([id](ControlPrivate& d) { d.textId = id; });
}

bool CControlUI::IsEnabled() const
{
    std::lock_guard lock(d_->mutex);
    return d_->enabled;
}

void CControlUI::SetEnabled(bool bEnable)
{
    ChangeState([bEnable](ControlPrivate& d) { d.enabled = bEnable; });
}

bool CControlUI::IsVisible() const
{
    std::lock_guard lock(d_->mutex);
    return d_->visible;
}

void CControlUI::SetVisible(bool bVisible)
{
    ChangeState([bVisible](ControlPrivate& d) { d.visible = bVisible; });
}

void CControlUI::SetFocus()
{
    RunOnUiThread([this] {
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
    RunOnUiThread([this] {
        std::vector<CControlUI*> stack {this};
        while (!stack.empty()) {
            CControlUI* c = stack.back();
            stack.pop_back();
            c->ApplyToWidget();
            if (QWidget* w = c->GetWidget()) {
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
    RunOnUiThread([this] {
        if (d_->widget)
            d_->widget->update();
    });
}

void CControlUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue)
{
    if (pstrName == nullptr)
        return;
    const std::wstring name = pstrName;
    const std::wstring value = pstrValue != nullptr ? pstrValue : L"";
    ControlPrivate& d = *d_;
    if (name == L"name")
        SetName(value.c_str());
    else if (name == L"text") {
        std::lock_guard lock(d.mutex);
        d.text = value;
    } else if (name == L"textid") {
        std::lock_guard lock(d.mutex);
        d.textId = ParseInt(value);
    } else if (name == L"tooltip")
        d.tooltip = value;
    else if (name == L"tooltipid")
        d.tooltipId = ParseInt(value);
    else if (name == L"width")
        d.fixedWidth = ParseInt(value);
    else if (name == L"height")
        d.fixedHeight = ParseInt(value);
    else if (name == L"minwidth")
        d.minWidth = ParseInt(value);
    else if (name == L"minheight")
        d.minHeight = ParseInt(value);
    else if (name == L"maxwidth")
        d.maxWidth = ParseInt(value);
    else if (name == L"maxheight")
        d.maxHeight = ParseInt(value);
    else if (name == L"padding")
        d.padding = ParseMargins(value);
    else if (name == L"inset")
        d.inset = ParseMargins(value);
    else if (name == L"childpadding")
        d.childPadding = ParseInt(value);
    else if (name == L"float")
        d.floating = ParseBool(value);
    else if (name == L"pos") {
        d.floatPos = ParseRect(value);
        d.floating = true;
    } else if (name == L"visible") {
        std::lock_guard lock(d.mutex);
        d.visible = ParseBool(value);
    } else if (name == L"enabled") {
        std::lock_guard lock(d.mutex);
        d.enabled = ParseBool(value);
    } else
        d.attributes[name] = value;
}

QWidget* CControlUI::GetWidget() const
{
    return d_->widget;
}

QWidget* CControlUI::CreateWidget(QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setAttribute(Qt::WA_StyledBackground, true);
    InitWidget(this, widget);
    ApplyToWidget();
    return widget;
}

void CControlUI::SetOwner(CPaintManagerUI* manager, CControlUI* parent)
{
    d_->manager = manager;
    d_->parent = parent;
}

void CControlUI::ApplyToWidget()
{
    QWidget* w = d_->widget;
    if (w == nullptr)
        return;
    bool enabled;
    bool visible;
    {
        std::lock_guard lock(d_->mutex);
        enabled = d_->enabled;
        visible = d_->visible;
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
    const std::wstring tip = TextFromStore(d_->tooltipId, d_->tooltip);
    w->setToolTip(QString::fromStdWString(tip));
    const QString sheet = BuildStyleSheet(*d_, "QWidget", false, false);
    if (w->styleSheet() != sheet)
        w->setStyleSheet(sheet);
}

void CControlUI::RunOnUiThread(std::function<void()> fn)
{
    if (OnUiThread()) {
        fn();
        return;
    }
    if (d_->agent)
        PostCall(d_->agent.get(), std::move(fn));
}

void CControlUI::ChangeState(const std::function<void(ControlPrivate&)>& change)
{
    {
        std::lock_guard lock(d_->mutex);
        change(*d_);
    }
    ApplySoon();
}

void CControlUI::ApplySoon()
{
    RunOnUiThread([this] { ApplyToWidget(); });
}

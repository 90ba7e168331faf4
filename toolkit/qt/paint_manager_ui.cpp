#include "toolkit/paint_manager_ui.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QIcon>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <mutex>
#include <vector>

#include "toolkit/controls/button_ui.h"
#include "toolkit/controls/container_ui.h"
#include "toolkit/controls/control_ui.h"
#include "toolkit/core/multi_language_string_store.h"
#include "toolkit/core/resource_path.h"
#include "toolkit/qt/control_private.h"
#include "toolkit/qt/native_window.h"
#include "toolkit/qt/toolkit_app.h"
#include "toolkit/qt/window_access.h"
#include "toolkit/qt/window_record.h"

using namespace toolkit;

struct PaintManagerPrivate
{
    HWND hwnd = nullptr;
    CControlUI* root = nullptr;
    std::vector<INotifyUI*> notifiers;
    RECT caption;
    SIZE roundCorner;
    SIZE initSize;
    SIZE minInfo;
    std::wstring defaultButton;
    std::wstring cancelButton;
    std::unique_ptr<QObject> agent = std::make_unique<QObject>();
    bool windowInitSent = false;
};

namespace {
HINSTANCE g_instance = nullptr;

CControlUI* FindByName(CControlUI* control, const wchar_t* name)
{
    if (control == nullptr)
        return nullptr;
    if (control->GetName() == name)
        return control;
    if (auto* container = dynamic_cast<CContainerUI*>(control))
        for (int i = 0; i < container->GetCount(); ++i)
            if (CControlUI* found = FindByName(container->GetItemAt(i), name))
                return found;
    return nullptr;
}

// Lays out the whole tree now, outside in, instead of on the layout requests still queued.
void ActivateLayouts(QWidget* top)
{
    if (top->layout() != nullptr)
        top->layout()->activate();
    for (QWidget* child : top->findChildren<QWidget*>())
        if (child->layout() != nullptr)
            child->layout()->activate();
}

void SetManagerOfTree(CControlUI* control, CPaintManagerUI* manager, CControlUI* parent)
{
    control->SetOwner(manager, parent);
    if (auto* container = dynamic_cast<CContainerUI*>(control))
        for (int i = 0; i < container->GetCount(); ++i)
            SetManagerOfTree(container->GetItemAt(i), manager, control);
}
} // namespace

namespace toolkit {
bool HandleWindowKey(CPaintManagerUI* manager, int key)
{
    PaintManagerPrivate* d = manager->GetPrivate();
    std::wstring name;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        name = d->defaultButton;
    else if (key == Qt::Key_Escape)
        name = d->cancelButton;
    if (name.empty())
        return false;
    if (auto* button = dynamic_cast<CButtonUI*>(manager->FindControl(name.c_str())))
        return button->Activate();
    return false;
}
} // namespace toolkit

CPaintManagerUI::CPaintManagerUI()
    : d_(std::make_unique<PaintManagerPrivate>())
{
}

CPaintManagerUI::~CPaintManagerUI()
{
    if (auto record = registry::Find(d_->hwnd); record && record->manager == this)
        record->manager = nullptr;
    d_->agent.reset();
    delete d_->root;
}

void CPaintManagerUI::Init(HWND hWnd, LPCTSTR)
{
    EnsureApplication();
    d_->hwnd = hWnd;
    if (auto record = registry::Find(hWnd))
        record->manager = this;
}

HWND CPaintManagerUI::GetPaintWindow() const
{
    return d_->hwnd;
}

bool CPaintManagerUI::AttachDialog(CControlUI* pControl)
{
    auto record = registry::Find(d_->hwnd);
    if (pControl == nullptr || !record || !record->widget)
        return false;
    if (d_->root != nullptr && d_->root != pControl)
        delete d_->root;
    d_->root = pControl;
    SetManagerOfTree(pControl, this, nullptr);
    QWidget* window = record->widget;
    if (window->layout() == nullptr) {
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    QWidget* rootWidget = pControl->CreateWidget(window);
    window->layout()->addWidget(rootWidget);
    // Child windows created later stay above the tree.
    for (QObject* child : window->children())
        if (auto* native = dynamic_cast<NativeWindow*>(child))
            native->raise();
    if (d_->initSize.cx > 0 && d_->initSize.cy > 0)
        window->resize(d_->initSize.cx, d_->initSize.cy);
    if (d_->minInfo.cx > 0 || d_->minInfo.cy > 0)
        window->setMinimumSize(d_->minInfo.cx, d_->minInfo.cy);
    d_->windowInitSent = false;
    HWND hwnd = d_->hwnd;
    QMetaObject::invokeMethod(
        d_->agent.get(),
        [this, hwnd] {
            if (d_->windowInitSent || d_->root == nullptr || !IsWindow(hwnd))
                return;
            if (auto r = registry::Find(hwnd); r && r->widget)
                ActivateLayouts(r->widget);
            d_->windowInitSent = true;
            SendNotify(d_->root, DUI_MSGTYPE_WINDOWINIT);
        },
        Qt::QueuedConnection);
    return true;
}

CControlUI* CPaintManagerUI::GetRoot() const
{
    return d_->root;
}

bool CPaintManagerUI::AddNotifier(INotifyUI* pControl)
{
    if (pControl == nullptr || std::find(d_->notifiers.begin(), d_->notifiers.end(), pControl) != d_->notifiers.end())
        return false;
    d_->notifiers.push_back(pControl);
    return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* pControl)
{
    auto it = std::find(d_->notifiers.begin(), d_->notifiers.end(), pControl);
    if (it == d_->notifiers.end())
        return false;
    d_->notifiers.erase(it);
    return true;
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg, bool bAsync)
{
    if (bAsync) {
        ControlAgent* agent = msg.pSender != nullptr ? msg.pSender->GetPrivate()->agent.get() : nullptr;
        if (agent == nullptr)
            return;
        TNotifyUI copy = msg;
        PostCall(agent, [this, copy]() mutable { SendNotify(copy, false); });
        return;
    }
    msg.dwTimestamp = static_cast<DWORD>(QDateTime::currentMSecsSinceEpoch());
    if (auto record = registry::Find(d_->hwnd); record && record->widget) {
        const QPoint p = record->widget->mapFromGlobal(QCursor::pos());
        msg.ptMouse = {p.x(), p.y()};
    }
    // A receiver may remove receivers (or end the window) while it handles the notification.
    const std::vector<INotifyUI*> receivers = d_->notifiers;
    for (INotifyUI* receiver : receivers) {
        if (std::find(d_->notifiers.begin(), d_->notifiers.end(), receiver) == d_->notifiers.end())
            continue;
        receiver->Notify(msg);
    }
}

void CPaintManagerUI::SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam, LPARAM lParam, bool bAsync)
{
    TNotifyUI msg;
    msg.sType = CDuiString(pstrMessage);
    msg.pSender = pControl;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg, bAsync);
}

CControlUI* CPaintManagerUI::FindControl(LPCTSTR pstrName) const
{
    if (pstrName == nullptr)
        return nullptr;
    return FindByName(d_->root, pstrName);
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const
{
    if (d_->root == nullptr || d_->root->GetWidget() == nullptr)
        return nullptr;
    QWidget* rootWidget = d_->root->GetWidget();
    auto record = registry::Find(d_->hwnd);
    QPoint inRoot(pt.x, pt.y);
    if (record && record->widget)
        inRoot = rootWidget->mapFrom(record->widget.data(), QPoint(pt.x, pt.y));
    if (!rootWidget->rect().contains(inRoot))
        return nullptr;
    QWidget* hit = rootWidget->childAt(inRoot);
    if (hit == nullptr)
        return d_->root;
    CControlUI* control = ControlOfWidget(hit);
    return control != nullptr ? control : d_->root;
}

RECT& CPaintManagerUI::GetCaptionRect()
{
    return d_->caption;
}

void CPaintManagerUI::SetCaptionRect(const RECT& rcCaption)
{
    d_->caption = rcCaption;
}

SIZE CPaintManagerUI::GetRoundCorner() const
{
    return d_->roundCorner;
}

void CPaintManagerUI::SetRoundCorner(int cx, int cy)
{
    d_->roundCorner = {cx, cy};
}

SIZE CPaintManagerUI::GetInitSize() const
{
    return d_->initSize;
}

void CPaintManagerUI::SetInitSize(int cx, int cy)
{
    d_->initSize = {cx, cy};
}

SIZE CPaintManagerUI::GetMinInfo() const
{
    return d_->minInfo;
}

void CPaintManagerUI::SetMinInfo(int cx, int cy)
{
    d_->minInfo = {cx, cy};
}

void CPaintManagerUI::SetDefaultButton(LPCTSTR pstrName)
{
    d_->defaultButton = pstrName != nullptr ? pstrName : L"";
}

void CPaintManagerUI::SetCancelButton(LPCTSTR pstrName)
{
    d_->cancelButton = pstrName != nullptr ? pstrName : L"";
}

void CPaintManagerUI::NeedUpdate()
{
    if (d_->root != nullptr)
        d_->root->NeedUpdate();
}

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM, LPARAM, LRESULT& lRes)
{
    // Layout, painting and input are Qt's; the manager only keeps its window binding current.
    if (uMsg == WM_NCDESTROY) {
        if (auto record = registry::Find(d_->hwnd); record && record->manager == this)
            record->manager = nullptr;
    }
    lRes = 0;
    return false;
}

void CPaintManagerUI::SetInstance(HINSTANCE hInst)
{
    g_instance = hInst;
    resource_path::SetInstance(hInst);
    EnsureApplication();
    InstallQuitSignals();
}

HINSTANCE CPaintManagerUI::GetInstance()
{
    return g_instance;
}

CDuiString CPaintManagerUI::GetInstancePath()
{
    return CDuiString(resource_path::GetInstancePath());
}

void CPaintManagerUI::SetResourcePath(LPCTSTR pStrPath)
{
    resource_path::SetResourcePath(pStrPath != nullptr ? pStrPath : L"");
    // The program's icon (the desktop entry's SVG, read by Qt's SVG image plugin) lies in the
    // resource folder: every window shows it (_NET_WM_ICON). On Windows the executable carries its own.
    const QString icon = QString::fromStdWString(resource_path::GetResourcePath() + L"remote-diagnostic.svg");
    if (!resource_path::GetResourcePath().empty() && QFile::exists(icon))
        QApplication::setWindowIcon(QIcon(icon));
}

CDuiString CPaintManagerUI::GetResourcePath()
{
    return CDuiString(resource_path::GetResourcePath());
}

int CPaintManagerUI::MessageLoop()
{
    return RunMessageLoop();
}

void CPaintManagerUI::ProcessPendingMessages()
{
    EnsureApplication();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void CPaintManagerUI::AddMultiLanguageString(int id, LPCTSTR pStrMultiLanguage)
{
    multi_language_string_store::Add(id, pStrMultiLanguage != nullptr ? pStrMultiLanguage : L"");
}

CDuiString CPaintManagerUI::GetMultiLanguageString(int id)
{
    std::wstring text;
    multi_language_string_store::Get(id, text);
    return CDuiString(text);
}

bool CPaintManagerUI::GetMultiLanguageString(int id, CDuiString& text)
{
    std::wstring value;
    if (!multi_language_string_store::Get(id, value))
        return false;
    text = CDuiString(value);
    return true;
}

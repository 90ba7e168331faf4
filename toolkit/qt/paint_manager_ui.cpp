// CPaintManagerUI in the Qt backend: the control tree shown as widgets in the window, notifications
// from the Qt event loop, the process-wide application object.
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

#include "toolkit/controls/container_ui.h"
#include "toolkit/controls/control_ui.h"
#include "toolkit/core/resource_path.h"
#include "toolkit/paint_manager_state.h"
#include "toolkit/qt/control_private.h"
#include "toolkit/qt/control_widget.h"
#include "toolkit/qt/native_window.h"
#include "toolkit/qt/toolkit_app.h"
#include "toolkit/qt/window_access.h"
#include "toolkit/qt/window_record.h"

using namespace toolkit;

// The Qt backend's part of a paint manager: the receiver of its queued "windowinit".
struct PaintManagerPrivate : toolkit::PaintManagerState
{
    // Destroying this object drops a queued "windowinit" call that has not run yet.
    std::unique_ptr<QObject> agent = std::make_unique<QObject>();
};

namespace {
HINSTANCE g_instance = nullptr;

// Lays out the whole tree now, outside in, instead of on the layout requests still queued.
void ActivateLayouts(QWidget* top)
{
    if (top->layout() != nullptr)
        top->layout()->activate();
    // findChildren searches all levels and lists a parent before its own children, so an inner
    // layout is activated after the outer one has given it its size.
    for (QWidget* child : top->findChildren<QWidget*>())
        if (child->layout() != nullptr)
            child->layout()->activate();
}

} // namespace

namespace toolkit {
// Both Enter keys ask for one button and Escape for the other; false tells the caller that the key
// was not used here.
bool HandleWindowKey(CPaintManagerUI* manager, int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return ClickWindowButton(manager, true);
    if (key == Qt::Key_Escape)
        return ClickWindowButton(manager, false);
    return false;
}
} // namespace toolkit
CPaintManagerUI::CPaintManagerUI()
    : d_(std::make_unique<PaintManagerPrivate>())
{
}

toolkit::PaintManagerState& CPaintManagerUI::State() const
{
    return *d_;
}

CPaintManagerUI::~CPaintManagerUI()
{
    // The record is cleared only while it still names this manager, so a manager bound to the
    // window later is left alone.
    if (auto record = registry::Find(d_->hwnd); record && record->manager == this)
        record->manager = nullptr;
    // The agent goes before the tree: the queued "windowinit" call captures this and reads
    // d_->root.
    d_->agent.reset();
    delete d_->root;
}

// Has to run before AttachDialog, which finds its window through the handle stored here.
void CPaintManagerUI::Init(HWND hWnd, LPCTSTR)
{
    EnsureApplication();
    d_->hwnd = hWnd;
    if (auto record = registry::Find(hWnd))
        record->manager = this;
}

void CPaintManagerUI::SetDPI(int)
{
    // Qt lays out and draws in device-independent pixels and scales them to the screen itself
    // (QT_SCALE_FACTOR, the screen's scale): the skin's pixels are those, at every DPI.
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
    QWidget* rootWidget = CreateWidget(*pControl, window);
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

void CPaintManagerUI::SendNotify(TNotifyUI& msg, bool bAsync)
{
    // The asynchronous way goes through the sender's agent, so a message without a sender is
    // dropped, and so is one whose agent is destroyed before the call runs.
    if (bAsync) {
        ControlAgent* agent = msg.pSender != nullptr ? msg.pSender->GetPrivate()->agent.get() : nullptr;
        if (agent == nullptr)
            return;
        // msg belongs to the caller and may be gone when the call runs, so the call carries its
        // own copy.
        TNotifyUI copy = msg;
        PostCall(agent, [this, copy]() mutable { SendNotify(copy, false); });
        return;
    }
    // Time and mouse position are taken at delivery, so for an asynchronous message they are those
    // of the later, synchronous pass.
    msg.dwTimestamp = static_cast<DWORD>(QDateTime::currentMSecsSinceEpoch());
    if (auto record = registry::Find(d_->hwnd); record && record->widget) {
        const QPoint p = record->widget->mapFromGlobal(QCursor::pos());
        msg.ptMouse = {p.x(), p.y()};
    }
    DeliverNotify(*d_, msg);
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const
{
    if (d_->root == nullptr || WidgetOf(*d_->root) == nullptr)
        return nullptr;
    QWidget* rootWidget = WidgetOf(*d_->root);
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
    // Returning false lets the window go on with its own handling of the message.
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

void CPaintManagerUI::SetResourcePath(LPCTSTR pStrPath)
{
    resource_path::SetResourcePath(pStrPath != nullptr ? pStrPath : L"");
    // The program's icon (the desktop entry's SVG, read by Qt's SVG image plugin) lies in the
    // resource folder: every window shows it (_NET_WM_ICON). On Windows the executable carries its own.
    const QString icon = QString::fromStdWString(resource_path::GetResourcePath() + L"remote-diagnostic.svg");
    if (!resource_path::GetResourcePath().empty() && QFile::exists(icon))
        QApplication::setWindowIcon(QIcon(icon));
}

int CPaintManagerUI::MessageLoop()
{
    return RunMessageLoop();
}

void CPaintManagerUI::ProcessPendingMessages()
{
    EnsureApplication();
    // processEvents leaves deleteLater() requests made at this loop level waiting, so
    // DeferredDelete events are sent explicitly at the end.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

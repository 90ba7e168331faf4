#pragma once
// State shared by every control and the helpers the controls build their widgets with.
// Fields under mutex may be touched from any thread; the rest on the UI thread only.

#include <QEvent>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "toolkit/controls/control_ui.h"
#include "toolkit/qt/posted_call.h"

namespace toolkit {

// The control's QObject on the UI thread: the context of its connections and the receiver of its
// posted calls (PostCall), so both end with the control; and an optional event filter.
class ControlAgent : public QObject
{
public:
    std::function<bool(QObject*, QEvent*)> filter;

protected:
    bool event(QEvent* e) override { return RunPostedCall(e) || QObject::event(e); }
    bool eventFilter(QObject* watched, QEvent* event) override { return filter ? filter(watched, event) : false; }
};

} // namespace toolkit

struct ControlPrivate
{
    mutable std::mutex mutex;
    std::wstring name;
    std::wstring text;
    int textId = 0;
    bool enabled = true;
    bool visible = true;

    CPaintManagerUI* manager = nullptr;
    CControlUI* parent = nullptr;
    QPointer<QWidget> widget;
    std::unique_ptr<toolkit::ControlAgent> agent;

    std::map<std::wstring, std::wstring> attributes; // appearance attributes, by name
    std::wstring tooltip;
    int tooltipId = 0;
    int fixedWidth = -1;
    int fixedHeight = -1;
    int minWidth = -1;
    int minHeight = -1;
    int maxWidth = -1;
    int maxHeight = -1;
    QMargins padding; // outer margin in the parent's layout
    QMargins inset; // containers: inner margin
    int childPadding = 0;
    bool floating = false;
    QRect floatPos;
    QString objectName;
};

namespace toolkit {

// Parsing of attribute values.
bool ParseBool(const std::wstring& value);
int ParseInt(const std::wstring& value);
QMargins ParseMargins(const std::wstring& value);
QRect ParseRect(const std::wstring& value); // "l,t,r,b" to a rectangle
bool ParseColor(const std::wstring& value, QString& css);
Qt::Alignment ParseAlign(const std::wstring& value, Qt::Alignment fallback);

// Text of a message number from the string store, or fallback.
std::wstring TextFromStore(int id, const std::wstring& fallback);

// Common widget set-up: name, sizes, visibility, tooltip, appearance, the back link to the
// control. Call once from CreateWidget after making the widget.
void InitWidget(CControlUI* control, QWidget* widget);
// Style sheet for the widget from the control's appearance attributes. selector is the widget's
// class in the sheet (QPushButton, QLabel...); selected uses the selected colours.
QString BuildStyleSheet(const ControlPrivate& d, const char* selector, bool selected, bool button);
// The control a widget belongs to (the widget or its nearest ancestor with one).
CControlUI* ControlOfWidget(const QWidget* widget);

} // namespace toolkit

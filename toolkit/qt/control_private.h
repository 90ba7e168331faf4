#pragma once
// The Qt backend's part of every control (beside the shared toolkit::ControlState) and the
// helpers the controls build their widgets with. UI thread, but for the state's locked fields.

#include <QEvent>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "toolkit/controls/control_ui.h"
#include "toolkit/core/attribute_values.h"
#include "toolkit/core/control_state.h"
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

// The Qt backend's part of a control: its widget and the widget's QObject helpers.
struct ControlPrivate : toolkit::ControlState
{
    QPointer<QWidget> widget;
    std::unique_ptr<toolkit::ControlAgent> agent;
    QString objectName;
};

namespace toolkit {

// Skin values as Qt takes them.
QMargins ToQMargins(const LayoutMargins& margins);
QRect ToQRect(const LayoutRect& rect);
Qt::Alignment ParseAlign(const std::wstring& value, Qt::Alignment fallback);

// Common widget set-up: name, sizes, visibility, tooltip, appearance, the back link to the
// control. Call once from CreateWidget after making the widget.
void InitWidget(CControlUI* control, QWidget* widget);
// Style sheet for the widget from the control's appearance attributes. selector is the widget's
// class in the sheet (QPushButton, QLabel...); selected uses the selected colours.
QString BuildStyleSheet(const ControlPrivate& d, const char* selector, bool selected, bool button);
// The control a widget belongs to (the widget or its nearest ancestor with one).
CControlUI* ControlOfWidget(const QWidget* widget);

} // namespace toolkit

#pragma once
// The Qt backend's extension of the controls: each control class's widget, made from the control
// and kept in step with its stored state. The control headers (toolkit/controls/*.h) are the same
// for both backends and know nothing of widgets; these functions are the Qt backend's own and are
// used by its files (and by the tests of this backend).
//
// CreateWidget and ApplyToWidget choose the control's class, most derived first, as virtual
// functions would: a class without a step of its own takes its base class's.

#include <functional>

class CButtonUI;
class CContainerUI;
class CControlUI;
class CEditUI;
class CLabelUI;
class CMenuElementUI;
class COptionUI;
class CRichEditUI;
class CTextUI;
class QWidget;

namespace toolkit {

// The control's widget; null before CreateWidget and after the widget has gone. UI thread.
QWidget* WidgetOf(const CControlUI& control);

// Makes the control's widget inside parent (a container's items' widgets with it) and applies the
// stored state to it. UI thread, once per control.
QWidget* CreateWidget(CControlUI& control, QWidget* parent);

// Applies the stored state (text, enabled, colours...) to the widget. UI thread, except the rich
// edit's, which may be called from any thread and schedules its rendering on the UI thread.
void ApplyToWidget(CControlUI& control);

// Runs fn on the UI thread: now when called there, else posted (dropped when the control is gone
// first).
void RunOnUiThread(CControlUI& control, std::function<void()> fn);

// Any thread: applies the stored state to the widget on the UI thread (now when called there).
void ApplySoon(CControlUI& control);

// Each class's own steps (qt/<class>_ui.cpp), which CreateWidget and ApplyToWidget choose from.
QWidget* CreatePlainWidget(CControlUI& control, QWidget* parent);
void ApplyToPlainWidget(CControlUI& control);
QWidget* CreateContainerWidget(CContainerUI& container, QWidget* parent);
QWidget* CreateLabelWidget(CLabelUI& label, QWidget* parent);
void ApplyToLabelWidget(CLabelUI& label);
QWidget* CreateTextWidget(CTextUI& text, QWidget* parent);
QWidget* CreateButtonWidget(CButtonUI& button, QWidget* parent);
void ApplyToButtonWidget(CButtonUI& button);
void ApplyToOptionWidget(COptionUI& option);
QWidget* CreateMenuElementWidget(CMenuElementUI& element, QWidget* parent);
QWidget* CreateEditWidget(CEditUI& edit, QWidget* parent);
void ApplyToEditWidget(CEditUI& edit);
QWidget* CreateRichEditWidget(CRichEditUI& edit, QWidget* parent);
void ApplyToRichEditWidget(CRichEditUI& edit);

} // namespace toolkit

#pragma once
// NativeWindow: the Qt widget behind a toolkit window; turns Qt's window events into window
// messages for the window's HandleMessage. UI thread.

#include <QWidget>

#include "toolkit/window_messages.h"

namespace toolkit {

class NativeWindow : public QWidget
{
public:
    NativeWindow(HWND hwnd, QWidget* parent, Qt::WindowFlags flags);
    HWND Handle() const { return hwnd_; }
    // Stops turning events into messages (the window is being destroyed).
    void Detach() { hwnd_ = nullptr; }

protected:
    bool event(QEvent* event) override;

private:
    HWND hwnd_;
};

} // namespace toolkit

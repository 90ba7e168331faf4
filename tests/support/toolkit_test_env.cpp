#include "tests/support/toolkit_test_env.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QString>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "toolkit/paint_manager_ui.h"
#include "toolkit/qt/window_record.h"
#include "toolkit/window_messages.h"

namespace toolkit_test {

void EnsureToolkit()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CPaintManagerUI::ProcessPendingMessages(); // creates the application object
}

std::filesystem::path UseTemporaryResources()
{
    EnsureToolkit();
    static int serial = 0;
    auto dir = std::filesystem::temp_directory_path()
        / ("rd_toolkit_test_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    CPaintManagerUI::SetResourcePath(dir.wstring().c_str());
    return dir;
}

void UseProjectResources()
{
    EnsureToolkit();
    const char* source = std::getenv("RD_SOURCE_DIR");
    std::filesystem::path dir
        = source != nullptr ? std::filesystem::path(source) / "resource" : std::filesystem::path("resource");
    CPaintManagerUI::SetResourcePath(dir.wstring().c_str());
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count())
            return false;
        CPaintManagerUI::ProcessPendingMessages();
        usleep(1000);
    }
    return true;
}

void Pump(std::chrono::milliseconds duration)
{
    QElapsedTimer timer;
    timer.start();
    do {
        CPaintManagerUI::ProcessPendingMessages();
        usleep(1000);
    } while (timer.elapsed() < duration.count());
}

std::string Narrow(const CDuiString& text)
{
    return QString::fromStdWString(text.Str()).toStdString();
}

QWidget* WindowWidget(HWND hwnd)
{
    auto record = toolkit::registry::Find(hwnd);
    return record ? record->widget.data() : nullptr;
}

CControlUI* FindControlIn(HWND hwnd, const wchar_t* name)
{
    auto record = toolkit::registry::Find(hwnd);
    return record && record->manager != nullptr ? record->manager->FindControl(name) : nullptr;
}

} // namespace toolkit_test

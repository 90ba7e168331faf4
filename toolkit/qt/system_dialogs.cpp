// The save-file dialog, the clipboard and the task bar's attention of toolkit/system_dialogs.h
// over Qt. UI thread.
#include "toolkit/system_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/qt/window_record.h"
#include "toolkit/qt/x11_urgency.h"

using namespace toolkit;

namespace {

struct GlobalBlock
{
    std::vector<char> bytes;
    int locks = 0;
};

bool g_clipboardOpen = false;
// The block the clipboard took last: it owns it, as Windows' clipboard does, until the next one.
std::unique_ptr<GlobalBlock> g_clipboardBlock;

// The top-level widget of a toolkit window, or null.
QWidget* TopLevelOf(HWND hwnd)
{
    RecordPtr record = registry::Find(hwnd);
    if (!record || !record->widget)
        return nullptr;
    return record->widget->window();
}

// "Text (*.txt)\0*.txt\0All files\0*.*\0\0" as Qt's "Text (*.txt);;All files (*)".
QString QtFilter(LPCWSTR filter)
{
    QStringList items;
    for (const wchar_t* p = filter; p != nullptr && *p != L'\0';) {
        const std::wstring description = p;
        p += description.size() + 1;
        if (*p == L'\0')
            break;
        std::wstring pattern = p;
        p += pattern.size() + 1;
        for (wchar_t& c : pattern)
            if (c == L';')
                c = L' ';
        if (pattern == L"*.*")
            pattern = L"*";
        QString item = QString::fromStdWString(description);
        if (!item.contains(QLatin1Char('(')))
            item += QStringLiteral(" (%1)").arg(QString::fromStdWString(pattern));
        items << item;
    }
    return items.join(QStringLiteral(";;"));
}

} // namespace

BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn)
{
    if (ofn == nullptr || ofn->lpstrFile == nullptr || ofn->nMaxFile == 0)
        return FALSE;
    QString suggested = QString::fromWCharArray(ofn->lpstrFile);
    if (!suggested.isEmpty() && QFileInfo(suggested).isRelative())
        suggested = QDir::home().filePath(suggested);
    const QString title = ofn->lpstrTitle != nullptr ? QString::fromWCharArray(ofn->lpstrTitle) : QString();
    QFileDialog::Options options;
    if ((ofn->Flags & OFN_OVERWRITEPROMPT) == 0)
        options |= QFileDialog::DontConfirmOverwrite;
    QString path = QFileDialog::getSaveFileName(TopLevelOf(ofn->hwndOwner), title, suggested,
                                                QtFilter(ofn->lpstrFilter), nullptr, options);
    if (path.isEmpty())
        return FALSE;
    if (ofn->lpstrDefExt != nullptr && ofn->lpstrDefExt[0] != L'\0' && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + QString::fromWCharArray(ofn->lpstrDefExt);
    const std::wstring chosen = QDir::toNativeSeparators(path).toStdWString();
    if (chosen.size() + 1 > ofn->nMaxFile)
        return FALSE;
    std::memcpy(ofn->lpstrFile, chosen.c_str(), (chosen.size() + 1) * sizeof(wchar_t));
    return TRUE;
}

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes)
{
    auto* block = new GlobalBlock;
    block->bytes.assign(bytes, 0);
    return block;
}

LPVOID GlobalLock(HGLOBAL memory)
{
    auto* block = static_cast<GlobalBlock*>(memory);
    if (block == nullptr)
        return nullptr;
    ++block->locks;
    return block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL memory)
{
    auto* block = static_cast<GlobalBlock*>(memory);
    if (block == nullptr || block->locks == 0)
        return FALSE;
    return --block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL memory)
{
    delete static_cast<GlobalBlock*>(memory);
    return nullptr;
}

BOOL OpenClipboard(HWND)
{
    if (g_clipboardOpen)
        return FALSE;
    g_clipboardOpen = true;
    return TRUE;
}

BOOL EmptyClipboard()
{
    if (!g_clipboardOpen)
        return FALSE;
    QGuiApplication::clipboard()->clear();
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE memory)
{
    auto* block = static_cast<GlobalBlock*>(memory);
    if (!g_clipboardOpen || format != CF_UNICODETEXT || block == nullptr)
        return nullptr;
    // The text runs to the first NUL, or to the block's end.
    const auto* units = reinterpret_cast<const wchar_t*>(block->bytes.data());
    const size_t capacity = block->bytes.size() / sizeof(wchar_t);
    size_t length = 0;
    while (length < capacity && units[length] != L'\0')
        ++length;
    QGuiApplication::clipboard()->setText(QString::fromWCharArray(units, static_cast<int>(length)));
    g_clipboardBlock.reset(block);
    return memory;
}

BOOL CloseClipboard()
{
    if (!g_clipboardOpen)
        return FALSE;
    g_clipboardOpen = false;
    return TRUE;
}

BOOL FlashWindowEx(PFLASHWINFO info)
{
    if (info == nullptr || info->dwFlags == 0)
        return FALSE;
    QWidget* window = TopLevelOf(info->hwnd);
    if (window == nullptr || window->isActiveWindow())
        return FALSE;
    // Until the window is activated (FLASHW_TIMERNOFG): the window manager's "demands attention"
    // (Qt's alert) and the window's own urgency hint, which NativeWindow clears on activation.
    QApplication::alert(window, 0);
    if (SetUrgencyHint(window, true))
        window->setProperty(kUrgentProperty, true);
    return TRUE;
}

HWND GetForegroundWindow()
{
    QWidget* active = QApplication::activeWindow();
    if (active == nullptr)
        return nullptr;
    RecordPtr record = RecordOfWidget(active);
    return record ? record->hwnd : nullptr;
}

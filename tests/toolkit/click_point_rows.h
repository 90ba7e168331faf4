#pragma once
// The points where the end-to-end tests and the soak harness click (tests/support/program_layout.h,
// the one copy), as rows that both toolkit backends are held to: a click there reaches its control,
// and a button's point is its centre (a box's point lies anywhere inside it).
// tests/toolkit/skin_layout_qt_test.cpp drives them on Qt, tests/toolkit_windows/win32_toolkit_test.cpp
// on Win32 under Wine.

#include <ostream>

#include "tests/support/program_layout.h"
#include "tests/support/row_name.h"

namespace click_point_rows {

struct ClickPoint
{
    const char* name;
    const wchar_t* skin;
    const wchar_t* control;
    rd_test::layout::Point at; // in the main frame's coordinates
    bool onPage; // the control is on a page, placed at the page's origin in the frame
    bool centre = true; // false: a box, clicked somewhere inside
};

inline void PrintTo(const ClickPoint& row, std::ostream* out)
{
    *out << row.name;
}

// The point in the coordinates of the window that shows the control's skin.
inline rd_test::layout::Point InSkinWindow(const ClickPoint& row)
{
    return {row.at.x - (row.onPage ? rd_test::layout::kPageX : 0),
            row.at.y - (row.onPage ? rd_test::layout::kPageY : 0)};
}

inline const ClickPoint kClickPoints[] = {
    {.name = "session option",
     .skin = L"skin.xml",
     .control = L"dev_mngr",
     .at = rd_test::layout::kSessionOption,
     .onPage = false},
    {.name = "chat option",
     .skin = L"skin.xml",
     .control = L"chat_box",
     .at = rd_test::layout::kChatOption,
     .onPage = false},
    {.name = "menu button",
     .skin = L"skin.xml",
     .control = L"menubtn",
     .at = rd_test::layout::kMenuButton,
     .onPage = false},
    {.name = "close button",
     .skin = L"skin.xml",
     .control = L"closebtn",
     .at = rd_test::layout::kCloseButton,
     .onPage = false},
    {.name = "session log",
     .skin = L"remote_info.xml",
     .control = L"InfoBox",
     .at = rd_test::layout::kInfoBox,
     .onPage = true,
     .centre = false},
    {.name = "connect button",
     .skin = L"remote_info.xml",
     .control = L"btn_connect",
     .at = rd_test::layout::kConnectButton,
     .onPage = true},
    {.name = "disconnect button",
     .skin = L"remote_info.xml",
     .control = L"btn_disconnect",
     .at = rd_test::layout::kDisconnectButton,
     .onPage = true},
    {.name = "save log button",
     .skin = L"remote_info.xml",
     .control = L"btn_save_log",
     .at = rd_test::layout::kSaveLogButton,
     .onPage = true},
    {.name = "copy log button",
     .skin = L"remote_info.xml",
     .control = L"btn_copy_log",
     .at = rd_test::layout::kCopyLogButton,
     .onPage = true},
    {.name = "next interface button",
     .skin = L"remote_info.xml",
     .control = L"btn_next_iface",
     .at = rd_test::layout::kNextInterfaceButton,
     .onPage = true},
    {.name = "message list",
     .skin = L"chatbox.xml",
     .control = L"msg_wnd",
     .at = rd_test::layout::kMessageList,
     .onPage = true,
     .centre = false},
    {.name = "message input",
     .skin = L"chatbox.xml",
     .control = L"msg_send",
     .at = rd_test::layout::kMessageInput,
     .onPage = true},
};

} // namespace click_point_rows

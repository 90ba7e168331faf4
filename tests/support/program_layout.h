#pragma once
// Where a user clicks on the program's main window, in window coordinates, read off the skins:
// the main frame (skin.xml) holds the page options, the settings menu button and the close
// button; the pages (remote_info.xml, chatbox.xml) lie where the frame places them
// (ui/main_frame_layout.h). The one copy: the end-to-end test and the soak harness (with
// rd-measure) include it, and scripts/demo_steps.sh reads its "constexpr Point" lines, so keep
// each on one line as "constexpr Point kName {X, Y};". Change them with the skins.

#include "ui/main_frame_layout.h"

namespace rd_test::layout {

struct Point
{
    int x;
    int y;
};

constexpr Point kSessionOption {91, 80};
constexpr Point kChatOption {245, 80};
constexpr Point kMenuButton {641, 28};
constexpr Point kCloseButton {769, 28};
constexpr int kPageX = main_frame_layout::kPageX;
constexpr int kPageY = main_frame_layout::kPageY;
constexpr Point kInfoBox {kPageX + 398, kPageY + 258};
constexpr Point kConnectButton {kPageX + 713, kPageY + 529};
constexpr Point kDisconnectButton {kPageX + 581, kPageY + 529};
constexpr Point kSaveLogButton {kPageX + 79, kPageY + 529};
constexpr Point kCopyLogButton {kPageX + 201, kPageY + 529};
constexpr Point kNextInterfaceButton {kPageX + 368, kPageY + 529};
constexpr Point kMessageList {kPageX + 398, kPageY + 200};
constexpr Point kMessageInput {kPageX + 398, kPageY + 463};

} // namespace rd_test::layout

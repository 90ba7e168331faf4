#pragma once
// Where a user clicks on the program's main window, in window coordinates, read off the skins:
// the main frame (skin.xml) holds the page options, the settings menu button and the close
// button; the pages (remote_info.xml, chatbox.xml: 797 x 565) lie at (1, 100) in the frame.
// Tests that drive the real program with X input events share these; change them with the skins.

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
constexpr int kPageX = 1;
constexpr int kPageY = 100;
constexpr Point kInfoBox {kPageX + 398, kPageY + 258};
constexpr Point kConnectButton {kPageX + 713, kPageY + 529};
constexpr Point kDisconnectButton {kPageX + 581, kPageY + 529};
constexpr Point kMessageList {kPageX + 398, kPageY + 200};
constexpr Point kMessageInput {kPageX + 398, kPageY + 463};

} // namespace rd_test::layout

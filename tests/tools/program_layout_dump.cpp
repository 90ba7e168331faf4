// Prints the click points the demo uses, as the C++ tests compile them, one "DS_NAME=X Y" a line,
// for demo_points_test.sh to compare with what scripts/demo_steps.sh reads from the same header.
#include <cstdio>

#include "tests/support/program_layout.h"

int main()
{
    using namespace rd_test::layout;
    const struct
    {
        const char* name;
        Point point;
    } points[] = {
        {"DS_SESSION_OPTION", kSessionOption}, {"DS_CHAT_OPTION", kChatOption},
        {"DS_MENU_BUTTON", kMenuButton},       {"DS_CLOSE_BUTTON", kCloseButton},
        {"DS_CONNECT_BUTTON", kConnectButton}, {"DS_DISCONNECT_BUTTON", kDisconnectButton},
        {"DS_MESSAGE_INPUT", kMessageInput},   {"DS_INFO_BOX", kInfoBox},
        {"DS_MESSAGE_LIST", kMessageList},
    };
    for (const auto& p : points)
        std::printf("%s=%d %d\n", p.name, p.point.x, p.point.y);
    return 0;
}

// End to end over the real ZeroTier One service: the real remote-diagnostic binary on a private X
// server, on the PC side of a private three-node network (scripts/real-zt-network.sh) whose
// controller authorises this PC while the program waits, vci-standin on the vehicle side's real zt
// device. The session as a user plays it: access denied until authorised, connected, interface
// found (with the line that says it is looking), chat both ways, disconnect; Disconnect while
// waiting for the authorisation; the authorisation taken back while connected; the program closed
// by its button and by SIGTERM, after which the service lists no network. Each step's duration is printed as "figure:
// NAME MS" (the log is read about every 250 ms, so figures are good to about that).
//
// Needs root, /dev/net/tun, Xvfb and the service binary; skips with the reason without.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/support/desktop_driver.h"
#include "tests/support/net_namespace.h"
#include "tests/support/program_layout.h"
#include "tests/support/real_zt_network.h"
#include "tests/support/subprocess.h"
#include "tests/support/wait_until.h"

namespace {

namespace fs = std::filesystem;
using namespace rd_test::layout;
using Clock = std::chrono::steady_clock;
using rd_test::RealZtNetwork;
using rd_test::WaitUntil;

constexpr Rgb kPeerChatColour {0, 121, 107};

long MsSince(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

void Figure(const std::string& name, long ms)
{
    std::printf("figure: %s %ld\n", name.c_str(), ms);
    ::testing::Test::RecordProperty(name, std::to_string(ms));
}

std::string Env(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : fallback;
}

std::map<int, std::string> EnglishMessages(const std::string& sourceDir)
{
    std::map<int, std::string> texts;
    pugi::xml_document document;
    if (!document.load_file((sourceDir + "/resource/messages.xml").c_str()))
        return texts;
    for (pugi::xml_node entry : document.child("Messages").child("ENG").children()) {
        std::string name = entry.name();
        if (name.rfind("IDS_", 0) == 0)
            texts[static_cast<int>(std::strtol(name.c_str() + 4, nullptr, 10))] = entry.text().get();
    }
    return texts;
}

class RealSessionEndToEnd : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        skipReason_ = RealZtNetwork::UnavailableReason();
        if (skipReason_.empty())
            skipReason_ = DesktopDriver::UnavailableReason();
        if (!skipReason_.empty())
            return;
        binDir_ = Env("RD_BIN_DIR", "bin");
        messages_ = EnglishMessages(Env("RD_SOURCE_DIR", "."));
        // The X server first, its socket in a folder of this run that the PC side sees as
        // /tmp/.X11-unix: no other X server on the machine can take it over.
        desktopDir_ = fs::temp_directory_path() / ("rd-real-e2e-x11-" + std::to_string(getpid()));
        fs::remove_all(desktopDir_);
        fs::create_directories(desktopDir_);
        desktop_ = new DesktopDriver();
        std::string error;
        if (!desktop_->Start(Env("RD_E2E_TOOL_DIR", "."), &error, desktopDir_.string())) {
            setupError_ = "Xvfb: " + error;
            return;
        }
        network_ = new RealZtNetwork();
        if (!network_->Start(&setupError_, {}, desktop_->SocketDir()))
            return;
        runtimeDir_ = fs::path(network_->RunDir()) / "runtime";
        fs::create_directories(runtimeDir_);
        fs::permissions(runtimeDir_, fs::perms::owner_all);
    }

    static void TearDownTestSuite()
    {
        delete network_;
        network_ = nullptr;
        delete desktop_;
        desktop_ = nullptr;
        if (!desktopDir_.empty())
            fs::remove_all(desktopDir_);
    }

    void SetUp() override
    {
        if (!skipReason_.empty())
            GTEST_SKIP() << skipReason_;
        ASSERT_TRUE(setupError_.empty()) << setupError_;
        // Every case starts from a PC that has joined nothing and is not authorised.
        ASSERT_TRUE(network_->Authorize("pc", false));
        ASSERT_TRUE(network_->RunInPc({binDir_ + "/rdiag", "leave-all"}, 15000));
        // The vehicle side answers to the group, as a vehicle interface does, and echoes the chat.
        ASSERT_TRUE(vci_.Start(network_->VciCommand({binDir_ + "/vci-standin", "--addr", "10.147.17.20/24", "--label",
                                                     "VAS6154 real", "--chat-label", "vci", "--echo"})));
        ASSERT_TRUE(vci_.WaitForLine("listening on 239.255.1.1:6154", 5000));
    }

    void TearDown() override
    {
        if (program_.Pid() > 0)
            program_.Stop();
        vci_.Stop();
    }

    void StartProgram()
    {
        std::vector<std::string> argv = network_->PcCommand({"/usr/bin/env", "DISPLAY=" + desktop_->Display(),
                                                             "XAUTHORITY=", "XDG_RUNTIME_DIR=" + runtimeDir_.string(),
                                                             // the settings file is the run's own, never the user's
                                                             "XDG_CONFIG_HOME=" + network_->RunDir() + "/config",
                                                             "QT_QPA_PLATFORM=xcb", binDir_ + "/remote-diagnostic"});
        ASSERT_TRUE(program_.Start(argv, rd_test::LoggedTo(network_->RunDir() + "/remote-diagnostic.log")));
        window_ = desktop_->WaitForWindow(program_.Pid(), 700, 20000);
        ASSERT_NE(window_, 0ul) << "no main window";
        ASSERT_TRUE(desktop_->Geometry(window_, frame_));
    }

    ScreenRect PageRect() const { return {frame_.x + kPageX, frame_.y + kPageY, 797, 565}; }

    std::string SessionLogText()
    {
        desktop_->Click(window_, kInfoBox.x, kInfoBox.y);
        desktop_->Key("ctrl+a");
        desktop_->Key("ctrl+c");
        std::string text = desktop_->Clipboard();
        desktop_->Click(window_, kInfoBox.x, kInfoBox.y);
        return text;
    }

    bool LogContains(const std::string& text, int timeoutMs)
    {
        return WaitUntil([&] { return SessionLogText().find(text) != std::string::npos; }, timeoutMs, 250);
    }

    void Connect()
    {
        size_t before = desktop_->WindowsOf(program_.Pid()).size();
        desktop_->Click(window_, kConnectButton.x, kConnectButton.y);
        ASSERT_TRUE(WaitUntil([&] { return desktop_->WindowsOf(program_.Pid()).size() > before; }, 5000))
            << "the network ID dialog did not open";
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        desktop_->TypeText(RealZtNetwork::kNetworkNumber);
        desktop_->Key("Return");
    }

    // Connect, denied until the controller authorises this PC mid-wait, then up and the
    // interface found; the figures of each step.
    void ConnectThroughAuthorisation()
    {
        ASSERT_TRUE(LogContains(messages_[6] + " " + network_->PcNode(), 20000)) << SessionLogText();
        ASSERT_NO_FATAL_FAILURE(Connect());
        ASSERT_TRUE(LogContains(messages_[16], 30000)) << SessionLogText();
        auto authorised = Clock::now();
        ASSERT_TRUE(network_->Authorize("pc", true));
        ASSERT_TRUE(LogContains(messages_[17], 30000)) << SessionLogText();
        Figure("program_authorised_to_connected", MsSince(authorised));
        auto connected = Clock::now();
        ASSERT_TRUE(LogContains(messages_[35] + " VAS6154 real", 40000)) << SessionLogText();
        Figure("program_connected_to_interface_found", MsSince(connected));
        std::string log = SessionLogText();
        EXPECT_EQ(log.find(messages_[16]), log.rfind(messages_[16])) << "access denied is logged once";
        // While the search lasts, the log says once that it is looking for the interface.
        const size_t looking = log.find(messages_[52]);
        EXPECT_NE(looking, std::string::npos) << log;
        EXPECT_EQ(looking, log.rfind(messages_[52])) << log;
        EXPECT_LT(log.find(messages_[17]), looking) << log;
        EXPECT_LT(looking, log.find(messages_[35])) << log;
    }

    // What the PC's service lists as joined, once it has settled (bounded).
    bool ServiceListsNoNetwork()
    {
        return WaitUntil(
            [&] {
                std::string body;
                return network_->Api("pc", "GET", "/network", &body)
                    && nlohmann::json::parse(body, nullptr, false) == nlohmann::json::array();
            },
            10000, 250);
    }

    void ExpectEndedCleanly(int timeoutMs)
    {
        int status = 0;
        ASSERT_TRUE(program_.WaitForExit(timeoutMs, &status)) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_TRUE(ServiceListsNoNetwork()) << "the service still lists a network";
    }

    static inline std::string skipReason_;
    static inline std::string setupError_;
    static inline std::string binDir_;
    static inline fs::path runtimeDir_;
    static inline fs::path desktopDir_;
    static inline std::map<int, std::string> messages_;
    static inline RealZtNetwork* network_ = nullptr;
    static inline DesktopDriver* desktop_ = nullptr;

    rd_test::ChildProcess vci_;
    rd_test::Subprocess program_;
    unsigned long window_ = 0;
    ScreenRect frame_;
};

TEST_F(RealSessionEndToEnd, WholeSessionThenDisconnectThenCloseButton)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(ConnectThroughAuthorisation());

    // Chat both ways: the PC's line reaches the vehicle side, whose echo is shown in the peer colour.
    desktop_->Click(window_, kChatOption.x, kChatOption.y);
    desktop_->Click(window_, kMessageInput.x, kMessageInput.y);
    desktop_->TypeText("hello over the real network");
    auto sent = Clock::now();
    desktop_->Key("Return");
    ASSERT_TRUE(WaitUntil(
        [&] {
            Screenshot chat;
            return desktop_->Capture(PageRect(), chat) && chat.Count(kPeerChatColour, 20) > 50;
        },
        10000, 50))
        << "the peer's answer is not shown";
    Figure("program_chat_round_trip", MsSince(sent));
    EXPECT_TRUE(vci_.WaitForLine("text: hello over the real network", 2000));
    EXPECT_TRUE(vci_.WaitForLine("sent ", 2000));

    // Disconnect leaves the network: the service lists none, and Connect is back.
    desktop_->Click(window_, kSessionOption.x, kSessionOption.y);
    desktop_->Click(window_, kDisconnectButton.x, kDisconnectButton.y);
    EXPECT_TRUE(ServiceListsNoNetwork()) << "disconnect did not leave the network";

    desktop_->Click(window_, kCloseButton.x, kCloseButton.y);
    ExpectEndedCleanly(20000);
}

// A real controller keeps a new member waiting until someone acts: Disconnect ends the wait and
// leaves the network.
TEST_F(RealSessionEndToEnd, DisconnectWhileWaitingForAuthorisationLeavesTheNetwork)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(LogContains(messages_[6] + " " + network_->PcNode(), 20000)) << SessionLogText();
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(LogContains(messages_[16], 30000)) << SessionLogText();
    std::string body;
    ASSERT_TRUE(network_->Api("pc", "GET", "/network", &body));
    ASSERT_NE(body.find(network_->NetworkId()), std::string::npos) << "joined while waiting: " << body;
    desktop_->Click(window_, kDisconnectButton.x, kDisconnectButton.y);
    EXPECT_TRUE(ServiceListsNoNetwork()) << "the wait was not ended by Disconnect";
    EXPECT_TRUE(LogContains(messages_[51], 10000)) << SessionLogText();
    desktop_->Click(window_, kCloseButton.x, kCloseButton.y);
    ExpectEndedCleanly(20000);
}

// The controller takes the authorisation back while connected: the real service goes on saying OK
// for half a minute or so, then ACCESS_DENIED; the program notices, says so in the error colour
// and gives Connect back.
TEST_F(RealSessionEndToEnd, DeauthorisationWhileConnectedIsNoticed)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(ConnectThroughAuthorisation());
    auto deauthorised = Clock::now();
    ASSERT_TRUE(network_->Authorize("pc", false));
    ASSERT_TRUE(LogContains(messages_[53], 120000)) << SessionLogText();
    Figure("program_deauthorised_to_noticed", MsSince(deauthorised));
    EXPECT_NE(SessionLogText().find(messages_[55]), std::string::npos) << SessionLogText();
    Screenshot shot;
    ASSERT_TRUE(desktop_->Capture(PageRect(), shot));
    EXPECT_GT(shot.Count(Rgb {255, 0, 0}, 40), 20) << "the end of the connection is not in the error colour";
    // Connect is back: a click opens the network ID dialog.
    size_t before = desktop_->WindowsOf(program_.Pid()).size();
    desktop_->Click(window_, kConnectButton.x, kConnectButton.y);
    EXPECT_TRUE(WaitUntil([&] { return desktop_->WindowsOf(program_.Pid()).size() > before; }, 5000))
        << "Connect was not given back";
    desktop_->Key("Escape");
    ASSERT_TRUE(program_.Signal(SIGTERM));
    ExpectEndedCleanly(20000);
}

TEST_F(RealSessionEndToEnd, SigtermWhileConnectedLeavesTheNetwork)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(ConnectThroughAuthorisation());
    ASSERT_TRUE(program_.Signal(SIGTERM));
    ExpectEndedCleanly(20000);
}

TEST_F(RealSessionEndToEnd, CloseButtonWhileConnectedLeavesTheNetwork)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(ConnectThroughAuthorisation());
    desktop_->Click(window_, kCloseButton.x, kCloseButton.y);
    ExpectEndedCleanly(20000);
}

} // namespace

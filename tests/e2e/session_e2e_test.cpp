// End to end: the real remote-diagnostic binary on a private X server, the service stand-in in a
// private network and mount namespace on the PC side, the vehicle-interface stand-in across a
// veth pair, and a user's real pointer and key events. What the user sees is read back from the
// screen (colours, by sampling the screenshot) and the clipboard (texts, after select-all and
// copy in the log); what the outside parties saw from their records.
//
// Needs root (namespaces; the program reads the service's token); skips with the reason without.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/desktop_driver.h"
#include "tests/support/file_text.h"
#include "tests/support/net_namespace.h"
#include "tests/support/program_layout.h"
#include "tests/support/subprocess.h"
#include "tests/support/wait_until.h"

namespace {

using rd_test::ReadFile;

using rd_test::WaitUntil;

namespace fs = std::filesystem;

constexpr const char* kNodeAddress = "4f2a91c3d7";
constexpr const char* kNetworkNumber = "12345678";
constexpr const char* kUnknownNumber = "87654321";

// The scenario of the service stand-in, driven by time as the real service is: the network asks
// for its configuration for 1.5 s, then denies access for 3 s before the administrator lets this
// PC in; any other number is NOT_FOUND after 2 s.
constexpr const char* kScenario = R"({
  "node": {"address": "4f2a91c3d7", "online": true},
  "unknownNetworks": {"status": "NOT_FOUND", "requestingMs": 2000},
  "networks": [{"number": "12345678", "name": "diagnosis", "requestingMs": 1500, "deniedMs": 3000,
                "status": "OK", "assignedAddresses": ["10.147.17.5/24"]}]
})";

using namespace rd_test::layout;

// Colours the program draws with (the session log's information and error colours, the chat's
// own and peer colours) as RGB.
constexpr Rgb kInformationColour {110, 123, 202};
constexpr Rgb kErrorColour {255, 0, 0};
constexpr Rgb kOwnChatColour {52, 76, 168};
constexpr Rgb kPeerChatColour {0, 121, 107};

std::string Env(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : fallback;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Texts of one section ("ENG", "CHS") of the message file, by number, as the program shows them.
std::map<int, std::string> SectionMessages(const std::string& sourceDir, const char* section)
{
    std::map<int, std::string> texts;
    pugi::xml_document document;
    if (!document.load_file((sourceDir + "/resource/messages.xml").c_str()))
        return texts;
    for (pugi::xml_node entry : document.child("Messages").child(section).children()) {
        std::string name = entry.name();
        if (name.rfind("IDS_", 0) == 0)
            texts[static_cast<int>(std::strtol(name.c_str() + 4, nullptr, 10))] = entry.text().get();
    }
    return texts;
}

// The 16-digit network ID the stand-in forms for a number: its controller and the number's low
// 24 bits.
std::string NetworkIdOf(const std::string& controllerHex, const std::string& number)
{
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "%06lx", std::stoul(number) & 0xFFFFFFul);
    return controllerHex + suffix;
}

class SessionEndToEnd : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartSuite("session", {}); }

    // The private X server, network and stand-ins of one suite; name makes its run folder its own.
    // vciArgs: more arguments for vci-standin (each after a --vci-arg); secondVciArgs, when not
    // empty, start a second vehicle interface at 10.147.17.21 with them.
    static void StartSuite(const std::string& name, const std::vector<std::string>& vciArgs,
                           const std::vector<std::string>& secondVciArgs = {})
    {
        skipReason_.clear();
        setupError_.clear();
        networkId_.clear();
        if (geteuid() != 0) {
            skipReason_ = "needs root: network and mount namespaces, and the service's token that only root may read";
            return;
        }
        if (std::string why = rd_test::NamespaceUnavailableReason(); !why.empty()) {
            skipReason_ = why;
            return;
        }
        if (std::string why = DesktopDriver::UnavailableReason(); !why.empty()) {
            skipReason_ = why;
            return;
        }
        binDir_ = Env("RD_BIN_DIR", "bin");
        sourceDir_ = Env("RD_SOURCE_DIR", ".");
        runDir_ = fs::temp_directory_path() / ("rd-e2e-" + name + "-" + std::to_string(getpid()));
        fs::remove_all(runDir_);
        fs::create_directories(runDir_);
        std::ofstream(runDir_ / "scenario.json") << kScenario;
        runtimeDir_ = runDir_ / "runtime";
        fs::create_directories(runtimeDir_);
        fs::permissions(runtimeDir_, fs::perms::owner_all);

        desktop_ = new DesktopDriver();
        std::string error;
        // The X server's socket in the run folder: no other X server here can take it over.
        if (!desktop_->Start(Env("RD_E2E_TOOL_DIR", "."), &error, runDir_.string())) {
            setupError_ = "Xvfb: " + error;
            return;
        }
        session_ = new rd_test::ChildProcess();
        std::vector<std::string> hold = {"/bin/bash",  sourceDir_ + "/scripts/netns-session.sh",
                                         "hold",       runDir_.string(),
                                         "--bin",      binDir_,
                                         "--scenario", (runDir_ / "scenario.json").string(),
                                         "--parent",   std::to_string(getpid()),
                                         "--x11-dir",  desktop_->SocketDir(),
                                         "--vci-arg",  "--label",
                                         "--vci-arg",  "VAS6154 e2e",
                                         "--vci-arg",  "--chat-label",
                                         "--vci-arg",  "vci",
                                         "--vci-arg",  "--peer",
                                         "--vci-arg",  "10.147.17.5"};
        for (const std::string& arg : vciArgs)
            hold.insert(hold.end(), {"--vci-arg", arg});
        for (const std::string& arg : secondVciArgs)
            hold.insert(hold.end(), {"--second-vci-arg", arg});
        if (!session_->Start(hold, {}, &error)) {
            setupError_ = "netns-session: " + error;
            return;
        }
        std::string line;
        if (!session_->WaitForLine("ready", 30000, &line)) {
            setupError_ = "the private network did not come up: " + line;
            return;
        }
        messages_ = SectionMessages(sourceDir_, "ENG");
        chineseMessages_ = SectionMessages(sourceDir_, "CHS");
        // The stand-in writes its planet with its default controller; the first root address
        // stands at offset 178.
        std::string planet = ReadFile(runDir_ / "zt-home" / "planet");
        if (planet.size() >= 183) {
            char hex[11];
            for (int i = 0; i < 5; ++i)
                std::snprintf(hex + 2 * i, 3, "%02x", static_cast<unsigned char>(planet[178 + static_cast<size_t>(i)]));
            networkId_ = NetworkIdOf(hex, kNetworkNumber);
            unknownNetworkId_ = NetworkIdOf(hex, kUnknownNumber);
        }
    }

    static void TearDownTestSuite()
    {
        if (session_ != nullptr)
            session_->Stop(20000); // the session script cleans up: stand-ins stopped, namespaces deleted
        delete session_;
        session_ = nullptr;
        delete desktop_;
        desktop_ = nullptr;
        if (!runDir_.empty()) {
            // Keep the records of a failed run for the one who reads the log.
            if (!::testing::UnitTest::GetInstance()->Passed())
                std::fprintf(stderr, "end-to-end records kept in %s\n", runDir_.c_str());
            else
                fs::remove_all(runDir_);
        }
    }

    void SetUp() override
    {
        if (!skipReason_.empty())
            GTEST_SKIP() << skipReason_;
        ASSERT_TRUE(setupError_.empty()) << setupError_;
        ASSERT_FALSE(networkId_.empty()) << "no planet file from the service stand-in";
        fs::remove(SettingsFile());
        fs::remove_all(LogFolder());
        recordStart_ = Lines(ReadFile(runDir_ / "zt-standin.log")).size();
    }

    void TearDown() override
    {
        if (program_.Pid() > 0) {
            desktop_->SaveScreen((runDir_ / (CurrentTestName() + "-failed.png")).string());
            program_.Stop();
        }
    }

    // The program's settings file: XDG_CONFIG_HOME is the run's own.
    static fs::path SettingsFile() { return runDir_ / "config" / "remote-diagnostic" / "setting.ini"; }

    // The program's log folder: XDG_STATE_HOME is the run's own.
    static fs::path LogFolder() { return runDir_ / "state" / "remote-diagnostic"; }

    // The session logs in the log folder.
    static std::vector<fs::path> SessionLogFiles()
    {
        std::vector<fs::path> files;
        std::error_code ec;
        for (auto it = fs::directory_iterator(LogFolder(), ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            files.push_back(it->path());
        return files;
    }

    static std::string CurrentTestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    // Starts the program on the PC side and waits for its main window. With asUser, as that
    // user (setpriv) with a runtime folder of its own.
    void StartProgram(const std::vector<std::string>& asUser = {}, const fs::path& runtimeDir = {})
    {
        std::vector<std::string> argv = {"/bin/bash", sourceDir_ + "/scripts/netns-session.sh", "pc", runDir_.string()};
        argv.insert(argv.end(), asUser.begin(), asUser.end());
        std::vector<std::string> program
            = {"/usr/bin/env",
               "DISPLAY=" + desktop_->Display(),
               "XAUTHORITY=",
               "XDG_RUNTIME_DIR=" + (runtimeDir.empty() ? runtimeDir_ : runtimeDir).string(),
               "XDG_CONFIG_HOME=" + (runDir_ / "config").string(),
               "XDG_STATE_HOME=" + (runDir_ / "state").string(),
               "QT_QPA_PLATFORM=xcb",
               binDir_ + "/remote-diagnostic"};
        argv.insert(argv.end(), program.begin(), program.end());
        ASSERT_TRUE(program_.Start(argv, rd_test::LoggedTo((runDir_ / "remote-diagnostic.log").string())));
        window_ = desktop_->WaitForWindow(program_.Pid(), 700, 20000);
        ASSERT_NE(window_, 0ul) << "no main window";
        ASSERT_TRUE(desktop_->Geometry(window_, frame_));
    }

    // The session page's log box "InfoBox": the page's area in screen coordinates, less a margin.
    ScreenRect PageRect() const { return {frame_.x + kPageX, frame_.y + kPageY, 797, 565}; }

    // Everything the session log holds, as a user copies it: click in the log, select all, copy.
    std::string SessionLogText()
    {
        desktop_->Click(window_, kInfoBox.x, kInfoBox.y);
        desktop_->Key("ctrl+a");
        desktop_->Key("ctrl+c");
        std::string text = desktop_->Clipboard();
        // A click ends the selection, so that screenshots show the log's own colours.
        desktop_->Click(window_, kInfoBox.x, kInfoBox.y);
        return text;
    }

    bool LogContains(const std::string& text, int timeoutMs)
    {
        return WaitUntil([&] { return SessionLogText().find(text) != std::string::npos; }, timeoutMs, 1000);
    }

    std::string Message(int number) { return messages_[number]; }

    // The service stand-in's PID, from the session script's record; 0 when it cannot be read.
    static pid_t ServicePid()
    {
        std::smatch found;
        const std::string env = ReadFile(runDir_ / "session.env");
        return std::regex_search(env, found, std::regex("ZT_PID=([0-9]+)")) ? std::stoi(found[1]) : 0;
    }

    std::vector<std::string> RecordsSinceStart()
    {
        auto lines = Lines(ReadFile(runDir_ / "zt-standin.log"));
        if (lines.size() <= recordStart_)
            return {};
        return {lines.begin() + static_cast<long>(recordStart_), lines.end()};
    }

    int CountRecords(const std::string& prefix)
    {
        int count = 0;
        for (const auto& line : RecordsSinceStart())
            if (line.rfind(prefix, 0) == 0)
                ++count;
        return count;
    }

    // Connect as a user does: the connect button, the number, Enter in the dialog.
    void Connect(const std::string& number)
    {
        size_t before = desktop_->WindowsOf(program_.Pid()).size();
        ClickConnect();
        ASSERT_TRUE(WaitUntil([&] { return desktop_->WindowsOf(program_.Pid()).size() > before; }, 5000))
            << "the network ID dialog did not open";
        // Let the dialog take the keyboard focus before typing, as a user would wait to see it.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        desktop_->TypeText(number);
        desktop_->Key("Return");
    }

    void ClickConnect();

    // Waits for the program to end by itself and checks that it left every network it joined.
    void ExpectEndedAndLeftEveryNetwork(int timeoutMs)
    {
        int status = 0;
        ASSERT_TRUE(program_.WaitForExit(timeoutMs, &status))
            << "the program did not end within " << timeoutMs << " ms";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        int joins = CountRecords("REQUEST POST /network/" + networkId_);
        int leaves = CountRecords("REQUEST DELETE /network/" + networkId_);
        EXPECT_GE(joins, 1);
        EXPECT_GE(leaves, 1) << "the network was not left";
        // The last word on the network is a leave.
        std::string last;
        for (const auto& line : RecordsSinceStart())
            if (line.find("/network/" + networkId_) != std::string::npos
                && (line.rfind("REQUEST POST", 0) == 0 || line.rfind("REQUEST DELETE", 0) == 0))
                last = line;
        EXPECT_EQ(last.rfind("REQUEST DELETE", 0), 0u) << last;
    }

    void ConnectAndWaitUntilUp()
    {
        ASSERT_TRUE(LogContains(kNodeAddress, 20000)) << "no node address line";
        ASSERT_NO_FATAL_FAILURE(Connect(kNetworkNumber));
        ASSERT_TRUE(LogContains(Message(17), 30000)) << SessionLogText();
    }

    static inline std::string skipReason_;
    static inline std::string setupError_;
    static inline std::string binDir_;
    static inline std::string sourceDir_;
    static inline fs::path runDir_;
    static inline fs::path runtimeDir_;
    static inline std::string networkId_;
    static inline std::string unknownNetworkId_;
    static inline std::map<int, std::string> messages_;
    static inline std::map<int, std::string> chineseMessages_;
    static inline DesktopDriver* desktop_ = nullptr;
    static inline rd_test::ChildProcess* session_ = nullptr;

    rd_test::Subprocess program_;
    unsigned long window_ = 0;
    ScreenRect frame_;
    size_t recordStart_ = 0;
};

void SessionEndToEnd::ClickConnect()
{
    desktop_->Click(window_, kConnectButton.x, kConnectButton.y);
}

TEST_F(SessionEndToEnd, WholeSessionClosedByTheCloseButton)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(LogContains(std::string(Message(6)) + " " + kNodeAddress, 20000)) << SessionLogText();

    // A number the service does not know: one line in the error colour.
    ASSERT_NO_FATAL_FAILURE(Connect(kUnknownNumber));
    ASSERT_TRUE(LogContains(Message(15), 20000)) << SessionLogText();
    Screenshot shot;
    ASSERT_TRUE(desktop_->Capture(PageRect(), shot));
    EXPECT_GT(shot.Count(kErrorColour, 40), 20) << "the not-found line is not in the error colour";
    // A network the controller does not know is left at once, not kept joined until the next Connect.
    EXPECT_TRUE(WaitUntil([&] { return CountRecords("REQUEST DELETE /network/" + unknownNetworkId_) >= 1; }, 5000))
        << "the unknown network stays joined";

    // The known number: access denied while the administrator has not authorised this PC, then
    // up, then the vehicle interface is found.
    ASSERT_NO_FATAL_FAILURE(Connect(kNetworkNumber));
    ASSERT_TRUE(LogContains(Message(16), 20000)) << SessionLogText();
    ASSERT_TRUE(LogContains(Message(17), 20000)) << SessionLogText();
    ASSERT_TRUE(LogContains(Message(35) + " VAS6154 e2e (10.147.17.20)", 20000)) << SessionLogText();
    std::string log = SessionLogText();
    // What a support call needs: the typed number beside the network it joins, the address this
    // PC got, the search for the interface, and the time before every line.
    EXPECT_NE(log.find(Message(19) + " " + kNetworkNumber + " (" + Message(50) + " " + networkId_ + ")"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(Message(17) + " 10.147.17.5/24"), std::string::npos) << log;
    EXPECT_NE(log.find(Message(52)), std::string::npos) << log;
    EXPECT_EQ(log.find(Message(16)), log.rfind(Message(16))) << "access denied is logged once";
    for (const std::string& line : Lines(log))
        EXPECT_TRUE(line.empty() || std::regex_search(line, std::regex("^[0-2][0-9]:[0-5][0-9]:[0-5][0-9] ")))
            << "a line without its time: " << line;
    ASSERT_TRUE(desktop_->Capture(PageRect(), shot));
    EXPECT_GT(shot.Count(kInformationColour, 20), 50) << "no line in the information colour";
    desktop_->SaveScreen((runDir_ / "session.png").string());

    // The service saw a join and polls until the network was up.
    EXPECT_EQ(CountRecords("REQUEST POST /network/" + networkId_), 1);
    EXPECT_GE(CountRecords("REQUEST GET /network/" + networkId_), 4);

    // Chat: the PC's message reaches the peer; the peer's answer is shown in the peer colour.
    desktop_->Click(window_, kChatOption.x, kChatOption.y);
    desktop_->Click(window_, kMessageInput.x, kMessageInput.y);
    desktop_->TypeText("hello from the PC");
    desktop_->Key("Return");
    EXPECT_TRUE(WaitUntil(
        [&] { return ReadFile(runDir_ / "vci-standin.log").find("text: hello from the PC") != std::string::npos; },
        10000))
        << ReadFile(runDir_ / "vci-standin.log");
    std::string peerRecord = ReadFile(runDir_ / "vci-standin.log");
    EXPECT_NE(peerRecord.find(std::string("label: ") + kNodeAddress), std::string::npos) << peerRecord;
    // One datagram: two record headers and the label's and the text's UTF-16 units,
    // 6 + 2 x (10 + 17) bytes, from the PC's address in the network.
    EXPECT_NE(peerRecord.find("received 60 bytes from 10.147.17.5:"), std::string::npos) << peerRecord;
    {
        std::ofstream say(runDir_ / "vci.in");
        // An emoji and a musical symbol: outside the CJK font, shown from the emoji and symbol fonts.
        say << "hello from the vehicle \xF0\x9F\x9A\x97 \xF0\x9D\x84\x9E" << std::endl;
    }
    ASSERT_TRUE(WaitUntil(
        [&] {
            Screenshot chat;
            return desktop_->Capture(PageRect(), chat) && chat.Count(kPeerChatColour, 20) > 50;
        },
        10000))
        << "the peer's message is not shown in the peer colour";
    ASSERT_TRUE(desktop_->Capture(PageRect(), shot));
    EXPECT_GT(shot.Count(kOwnChatColour, 20), 50) << "the own message is not shown in the own colour";
    desktop_->SaveScreen((runDir_ / "chat.png").string());

    // Attention: a message that arrives while another window has the keyboard sets the main
    // window's urgency hint (a task bar flashes its button), until the window is activated.
    EXPECT_FALSE(desktop_->Urgent(window_)) << "urgent before any message behind another window";
    {
        std::thread away([] { desktop_->HoldFocusElsewhere(5000); });
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        std::ofstream(runDir_ / "vci.in") << "are you there?" << std::endl;
        const bool urgent = WaitUntil([&] { return desktop_->Urgent(window_); }, 4000);
        away.join();
        EXPECT_TRUE(urgent) << "no urgency hint for a message behind another window";
    }
    desktop_->Run({"xdotool", "windowfocus", "--sync", std::to_string(window_)});
    EXPECT_TRUE(WaitUntil([&] { return !desktop_->Urgent(window_); }, 5000))
        << "the urgency hint stayed after the window was activated";

    // The language menu, the language in use marked: the second item is Chinese, saved in the
    // settings folder.
    desktop_->Click(window_, kMenuButton.x, kMenuButton.y);
    ASSERT_TRUE(WaitUntil([&] { return desktop_->WindowsOf(program_.Pid()).size() >= 2; }, 5000)) << "no menu";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    desktop_->SaveScreen((runDir_ / "language-menu.png").string());
    ScreenRect menu;
    auto windows = desktop_->WindowsOf(program_.Pid());
    for (unsigned long w : windows)
        if (w != window_ && desktop_->Geometry(w, menu) && menu.width < 400)
            break;
    ASSERT_GT(menu.width, 0);
    desktop_->Run({"xdotool", "mousemove", std::to_string(menu.x + menu.width / 2),
                   std::to_string(menu.y + menu.height * 3 / 4), "click", "1"});
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(SettingsFile()).find("LanguageIndex=1") != std::string::npos; }, 5000))
        << ReadFile(SettingsFile());
    EXPECT_FALSE(fs::exists(runDir_ / "work" / "setting.ini")) << "the working directory is not the settings folder";
    desktop_->SaveScreen((runDir_ / "chinese.png").string());

    // New lines follow the switch: the disconnect is written in Chinese.
    desktop_->Click(window_, kSessionOption.x, kSessionOption.y);
    desktop_->Click(window_, kDisconnectButton.x, kDisconnectButton.y);
    ASSERT_TRUE(LogContains(chineseMessages_[51], 10000)) << SessionLogText();
    EXPECT_GE(CountRecords("REQUEST DELETE /network/" + networkId_), 1) << "the disconnect left the network";
    desktop_->SaveScreen((runDir_ / "disconnected.png").string());

    // Connect again: the dialog offers the last number used, and Enter alone takes it.
    const std::string joining = chineseMessages_[19] + " " + kNetworkNumber;
    const size_t joinsBefore = Lines(SessionLogText()).size();
    {
        size_t before = desktop_->WindowsOf(program_.Pid()).size();
        ClickConnect();
        ASSERT_TRUE(WaitUntil([&] { return desktop_->WindowsOf(program_.Pid()).size() > before; }, 5000))
            << "the network ID dialog did not open";
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        desktop_->Key("Return");
    }
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto lines = Lines(SessionLogText());
            return lines.size() > joinsBefore
                && std::any_of(lines.begin() + static_cast<long>(joinsBefore), lines.end(),
                               [&](const std::string& line) { return line.find(joining) != std::string::npos; });
        },
        10000))
        << "the dialog did not offer the last number: " << SessionLogText();
    ASSERT_TRUE(LogContains(chineseMessages_[17], 20000)) << SessionLogText();

    // Save log through the system's save dialog: a path typed in its name field.
    const fs::path saved = runDir_ / "saved-session.log";
    fs::remove(saved);
    {
        size_t before = desktop_->WindowsOf(program_.Pid()).size();
        desktop_->Click(window_, kSaveLogButton.x, kSaveLogButton.y);
        ASSERT_TRUE(WaitUntil([&] { return desktop_->WindowsOf(program_.Pid()).size() > before; }, 5000))
            << "no save dialog";
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        desktop_->SaveScreen((runDir_ / "save-dialog.png").string());
        desktop_->Key("ctrl+a");
        desktop_->TypeText(saved.string());
        desktop_->Key("Return");
    }
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(saved) && fs::file_size(saved) > 0; }, 10000)) << "nothing saved";

    desktop_->Click(window_, kCloseButton.x, kCloseButton.y);
    ExpectEndedAndLeftEveryNetwork(20000);

    // The session's log file: every line with its time and colour marker, what Save log wrote
    // first, and never the service's token.
    const std::vector<fs::path> logs = SessionLogFiles();
    ASSERT_EQ(logs.size(), 1u) << "one log file a session";
    EXPECT_TRUE(std::regex_match(logs[0].filename().string(), std::regex(R"(session-\d{8}-\d{6}\.log)"))) << logs[0];
    const std::string kept = ReadFile(logs[0]);
    const std::string savedText = ReadFile(saved);
    EXPECT_EQ(kept.rfind(savedText, 0), 0u) << "Save log wrote other lines than the file keeps";
    EXPECT_NE(kept.find("[error] " + Message(15)), std::string::npos) << kept;
    EXPECT_NE(kept.find("[info] " + Message(17) + " 10.147.17.5/24"), std::string::npos) << kept;
    EXPECT_NE(kept.find("[info] " + chineseMessages_[51]), std::string::npos) << kept;
    for (const std::string& line : Lines(kept))
        EXPECT_TRUE(std::regex_search(line, std::regex(R"(^[0-2][0-9]:[0-5][0-9]:[0-5][0-9] \[(info|error)\] )")))
            << "a line without its time and colour: " << line;
    const std::string token = ReadFile(runDir_ / "zt-home" / "authtoken.secret");
    EXPECT_FALSE(token.empty());
    EXPECT_EQ(kept.find(token), std::string::npos) << "the token is in the log";
}

// A whole session by the keyboard alone, as a technician without a mouse works: the pointer
// stays off the window, and every step is a key. The keys take the way the skins' order gives
// (docs/toolkit-skin-format.md, "The keyboard"), counted from the two ends that stay put: the
// frame's first button (the language menu; six Tabs on lie the minimise and close buttons, the
// three page options and the log) and the page's last enabled button. The same way drives the
// Windows build under Wine (scripts/windows-e2e.sh, part 8). The log is read with the keyboard
// too: Tab to it, select all, copy.
TEST_F(SessionEndToEnd, WholeSessionByTheKeyboardAlone)
{
    desktop_->Run({"xdotool", "mousemove", "1279", "799"});
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    auto press = [&](const std::string& key, int times = 1) {
        for (int i = 0; i < times; ++i)
            desktop_->Key(key);
    };
    // With the focus in the log: its whole text, copied.
    auto copiedLog = [&] {
        desktop_->Key("ctrl+a");
        desktop_->Key("ctrl+c");
        return desktop_->Clipboard();
    };
    auto logShows = [&](const std::string& text, int timeoutMs) {
        return WaitUntil([&] { return copiedLog().find(text) != std::string::npos; }, timeoutMs, 1000);
    };
    // The service has answered and the worker has given the connect button, the last control, the
    // focus; Tab comes round to the frame's first button, six more lead into the log.
    ASSERT_TRUE(WaitUntil([&] { return CountRecords("REQUEST GET /status") >= 1; }, 20000))
        << "the service was not asked";
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    press("Tab", 7);
    ASSERT_TRUE(logShows(std::string(Message(6)) + " " + kNodeAddress, 20000)) << copiedLog();

    // Connect by its mnemonic, from the log: Alt+C opens the dialog, Esc closes it, and the focus is
    // back in the log; Alt+C again, the number, and Alt+O for the dialog's OK.
    size_t before = desktop_->WindowsOf(program_.Pid()).size();
    press("alt+c");
    ASSERT_TRUE(WaitUntil([&] { return desktop_->WindowsOf(program_.Pid()).size() > before; }, 5000))
        << "Alt+C opened no dialog";
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    press("Escape");
    EXPECT_TRUE(WaitUntil([&] { return desktop_->WindowsOf(program_.Pid()).size() <= before; }, 5000))
        << "Esc did not close the dialog";
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    press("alt+c");
    ASSERT_TRUE(WaitUntil([&] { return desktop_->WindowsOf(program_.Pid()).size() > before; }, 5000))
        << "Alt+C (the focus back in the log) opened no dialog";
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    desktop_->TypeText(kNetworkNumber);
    press("alt+o");
    ASSERT_TRUE(WaitUntil([&] { return CountRecords("REQUEST POST /network/" + networkId_) >= 1; }, 10000))
        << "no join";
    // The focus came back to the log, where it was when the dialog opened.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_TRUE(logShows(Message(35) + " VAS6154 e2e (10.147.17.20)", 30000)) << copiedLog();

    // Chat: back to the chat option, the space bar, on through the list into the message box.
    press("shift+Tab", 2);
    press("space");
    press("Tab", 3);
    desktop_->TypeText("typed without a mouse");
    press("Return");
    EXPECT_TRUE(WaitUntil(
        [&] { return ReadFile(runDir_ / "vci-standin.log").find("text: typed without a mouse") != std::string::npos; },
        10000))
        << ReadFile(runDir_ / "vci-standin.log");

    // Disconnect: back to the session option, the space bar, then Alt+D; the focus stays on the
    // option.
    press("shift+Tab", 4);
    press("space");
    press("alt+d");
    EXPECT_TRUE(WaitUntil([&] { return CountRecords("REQUEST DELETE /network/" + networkId_) >= 1; }, 10000))
        << "Alt+D left no network";
    // Into the log (the chat and release-notes options, the log: three Tabs) to see the line, then
    // back to the close button (four Shift+Tabs) and Enter.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    press("Tab", 3);
    EXPECT_TRUE(logShows(Message(51), 10000)) << copiedLog();
    press("shift+Tab", 4);
    desktop_->SaveScreen((runDir_ / "keyboard-close-button.png").string());
    press("Return");
    ExpectEndedAndLeftEveryNetwork(20000);
}

TEST_F(SessionEndToEnd, WindowManagerCloseLeavesEveryNetwork)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(ConnectAndWaitUntilUp());
    ASSERT_TRUE(desktop_->SendWindowManagerClose(window_));
    ExpectEndedAndLeftEveryNetwork(20000);
}

TEST_F(SessionEndToEnd, SigtermLeavesEveryNetwork)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(ConnectAndWaitUntilUp());
    ASSERT_TRUE(program_.Signal(SIGTERM));
    ExpectEndedAndLeftEveryNetwork(20000);
}

// The service freezes while connected (SIGSTOP: connections are accepted, nothing is answered):
// the close button still ends the program within about 3 s, the leave giving up with the service.
TEST_F(SessionEndToEnd, ClosingWhileTheServiceIsFrozenEndsWithinItsBound)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(ConnectAndWaitUntilUp());
    const pid_t service = ServicePid();
    ASSERT_GT(service, 0) << "no service PID in session.env";
    ASSERT_EQ(kill(service, SIGSTOP), 0);
    const auto start = std::chrono::steady_clock::now();
    desktop_->Click(window_, kCloseButton.x, kCloseButton.y);
    int status = 0;
    const bool ended = program_.WaitForExit(3500, &status);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    kill(service, SIGCONT);
    ASSERT_TRUE(ended) << "the program did not end within 3.5 s";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::printf("closing by the close button with the service frozen: %.2f s\n", took.count());
}

// Without the right to read the service's token (here: not root), the service refuses the
// program, and the session log says what to do.
TEST_F(SessionEndToEnd, WithoutTheRightToReadTheTokenTheLogSaysSo)
{
    const std::vector<std::string> nobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    std::vector<std::string> probe = nobody;
    probe.insert(probe.end(),
                 {"/bin/sh", "-c", "test -x \"$0\" && test -r \"$1\"", binDir_ + "/remote-diagnostic",
                  binDir_ + "/resource/messages.xml"});
    if (!rd_test::RunCommand(probe, 5000))
        GTEST_SKIP() << "an unprivileged user cannot run " << binDir_ << "/remote-diagnostic from this tree";
    fs::path runtime = runDir_ / "runtime-nobody";
    fs::create_directories(runtime);
    ASSERT_EQ(chown(runtime.c_str(), 65534, 65534), 0);
    fs::permissions(runtime, fs::perms::owner_all);

    ASSERT_NO_FATAL_FAILURE(StartProgram(nobody, runtime));
    ASSERT_TRUE(LogContains(Message(8), 20000)) << SessionLogText();
    // The cause: the token file could not be read, naming the file that was tried.
    const std::string log = SessionLogText();
    const size_t cause = log.find(Message(8) + " " + Message(208) + " [");
    ASSERT_NE(cause, std::string::npos) << log;
    EXPECT_NE(log.find("/var/lib/zerotier-one/authtoken.secret", cause), std::string::npos) << log;
    EXPECT_NE(log.find("] (error -10)", cause), std::string::npos) << log;
    EXPECT_EQ(SessionLogText().find(kNodeAddress), std::string::npos);
    bool refused = false;
    for (const auto& line : RecordsSinceStart())
        if (line.rfind("REQUEST GET /status", 0) == 0 && line.find("result=401") != std::string::npos)
            refused = true;
    EXPECT_TRUE(refused) << "the service stand-in did not refuse a request without the token";

    desktop_->Click(window_, kCloseButton.x, kCloseButton.y);
    int status = 0;
    ASSERT_TRUE(program_.WaitForExit(20000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// Two vehicle interfaces answer, the second 80 ms after the first (so that the order in which
// they are listed is fixed). Both are listed; the chat starts with the first; the user moves it
// to the second with "btn_next_iface", and what the user then writes reaches the second and not
// the first.
class TwoInterfacesEndToEnd : public SessionEndToEnd
{
protected:
    static void SetUpTestSuite()
    {
        StartSuite("two-interfaces", {},
                   {"--label", "VCI-two", "--chat-label", "vci2", "--peer", "10.147.17.5", "--delay-ms", "80"});
    }
};

TEST_F(TwoInterfacesEndToEnd, TheSecondChosenGetsTheChatLinesAndTheFirstDoesNot)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(ConnectAndWaitUntilUp());
    const std::string first = Message(35) + " VAS6154 e2e (10.147.17.20)";
    const std::string second = Message(35) + " VCI-two (10.147.17.21)";
    // One pass normally hears both; one that heard only the first is followed by another within 10 s.
    ASSERT_TRUE(LogContains(second, 20000)) << SessionLogText();
    std::string log = SessionLogText();
    ASSERT_NE(log.find(first), std::string::npos) << log;
    EXPECT_LT(log.find(first), log.find(second)) << "the first heard is listed first";
    EXPECT_EQ(log.find(first), log.rfind(first)) << "an interface is logged once, however often it answers";

    // The chat talks to the first: a line written now reaches it.
    desktop_->Click(window_, kChatOption.x, kChatOption.y);
    desktop_->Click(window_, kMessageInput.x, kMessageInput.y);
    desktop_->TypeText("to the first");
    desktop_->Key("Return");
    ASSERT_TRUE(WaitUntil(
        [&] { return ReadFile(runDir_ / "vci-standin.log").find("text: to the first") != std::string::npos; }, 10000))
        << ReadFile(runDir_ / "vci-standin.log");
    desktop_->SaveScreen((runDir_ / "chat-with-first.png").string());

    // The user moves the chat to the second.
    desktop_->Click(window_, kSessionOption.x, kSessionOption.y);
    desktop_->SaveScreen((runDir_ / "two-interfaces.png").string());
    desktop_->Click(window_, kNextInterfaceButton.x, kNextInterfaceButton.y);
    ASSERT_TRUE(LogContains(Message(76) + " VCI-two (10.147.17.21)", 10000)) << SessionLogText();

    desktop_->Click(window_, kChatOption.x, kChatOption.y);
    desktop_->Click(window_, kMessageInput.x, kMessageInput.y);
    desktop_->TypeText("to the second");
    desktop_->Key("Return");
    EXPECT_TRUE(WaitUntil(
        [&] { return ReadFile(runDir_ / "vci2-standin.log").find("text: to the second") != std::string::npos; }, 10000))
        << ReadFile(runDir_ / "vci2-standin.log");
    EXPECT_NE(ReadFile(runDir_ / "vci2-standin.log").find("received 52 bytes from 10.147.17.5:"), std::string::npos)
        << "from the PC's address: " << ReadFile(runDir_ / "vci2-standin.log");
    desktop_->SaveScreen((runDir_ / "chat-with-second.png").string());
    // The first had a second to see it, had anything gone its way.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(ReadFile(runDir_ / "vci-standin.log").find("to the second"), std::string::npos)
        << "the first interface received the line meant for the second";
    EXPECT_EQ(ReadFile(runDir_ / "vci2-standin.log").find("to the first"), std::string::npos);

    desktop_->Click(window_, kCloseButton.x, kCloseButton.y);
    ExpectEndedAndLeftEveryNetwork(20000);
}

// In Chinese, the service killed in the middle of a session and started again: the line that
// says so carries its detail in Chinese, Connect cannot be used while the service is gone, and
// once it answers again a line says so and Connect works, without a restart of the program. No
// line of the whole session carries an English word other than names.
TEST_F(SessionEndToEnd, ChineseSessionOutlivesTheServiceGoingAwayAndComingBack)
{
    fs::create_directories(SettingsFile().parent_path());
    std::ofstream(SettingsFile()) << "[PREFER]\nLanguageIndex=1\n";
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(LogContains(chineseMessages_[6] + kNodeAddress, 20000)) << SessionLogText();
    ASSERT_NO_FATAL_FAILURE(Connect(kUnknownNumber));
    ASSERT_TRUE(LogContains(chineseMessages_[15], 20000)) << SessionLogText();
    ASSERT_NO_FATAL_FAILURE(Connect(kNetworkNumber));
    ASSERT_TRUE(LogContains(chineseMessages_[17], 30000)) << SessionLogText();

    const std::string script = sourceDir_ + "/scripts/netns-session.sh";
    ASSERT_TRUE(rd_test::RunCommand({"/bin/bash", script, "zt-kill", runDir_.string()}, 10000));
    // Message 53 (the connection ended), message 8 (the watch) and the cause, in one line.
    ASSERT_TRUE(LogContains(chineseMessages_[53] + chineseMessages_[8], 15000)) << SessionLogText();
    EXPECT_TRUE(LogContains("[" + chineseMessages_[230] + "127.0.0.1:", 1000)) << SessionLogText();
    // Connect is disabled: a click opens no dialog.
    const size_t windows = desktop_->WindowsOf(program_.Pid()).size();
    ClickConnect();
    EXPECT_FALSE(WaitUntil([&] { return desktop_->WindowsOf(program_.Pid()).size() > windows; }, 2000))
        << "Connect opened the dialog while the service was gone";

    ASSERT_TRUE(rd_test::RunCommand({"/bin/bash", script, "zt-start", runDir_.string()}, 15000));
    ASSERT_TRUE(LogContains(chineseMessages_[58], 15000)) << "the service's return is not said";
    ASSERT_NO_FATAL_FAILURE(Connect(kNetworkNumber));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string log = SessionLogText();
            size_t count = 0;
            for (size_t at = log.find(chineseMessages_[17]); at != std::string::npos;
                 at = log.find(chineseMessages_[17], at + 1))
                ++count;
            return count >= 2;
        },
        30000, 1000))
        << "connect does not work again: " << SessionLogText();

    // Names stay as they are: the product, ID and IPv4, the interface's label, the service's status
    // words, addresses, paths and numbers. Nothing else in Latin letters.
    const std::regex names(
        R"(ZeroTier One|ZeroTier|IPv4|IPv6|\bID\b|\broot\b|VAS6154 e2e|\b[A-Z]+(_[A-Z]+)+\b|/\S*|\b[0-9a-f]{10,16}\b|[0-9.:]+)");
    const std::regex englishWord("[A-Za-z]{2,}");
    for (const std::string& line : Lines(SessionLogText())) {
        std::smatch found;
        const std::string rest = std::regex_replace(line, names, "");
        EXPECT_FALSE(std::regex_search(rest, found, englishWord)) << "\"" << found.str() << "\" in: " << line;
    }
    desktop_->SaveScreen((runDir_ / "chinese-service-back.png").string());
    desktop_->Click(window_, kCloseButton.x, kCloseButton.y);
    ExpectEndedAndLeftEveryNetwork(20000);
}

// The PC sends to itself on the discovery port (one datagram every 1.5 s from its address in the
// network to its own port 6154) while no interface answers: vci-standin answers to the request's
// source port, where the program never listens. Closing, by the close button or by SIGTERM, still
// ends the program within 3 s, every network left. Before, the own datagrams restarted each
// discovery pass's wait and the window waited for the worker without a limit: closing took about
// 22 s and SIGTERM more than 10 s.
class OwnTrafficEndToEnd : public SessionEndToEnd
{
protected:
    static void SetUpTestSuite() { StartSuite("own-traffic", {"--fault", "reply-to-source-port"}); }

    void TearDown() override
    {
        ownTraffic_.Stop();
        SessionEndToEnd::TearDown();
    }

    // Connected, searching, and the own datagrams under way for several of their intervals.
    void ConnectWhileOwnTrafficArrives()
    {
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        ASSERT_NO_FATAL_FAILURE(ConnectAndWaitUntilUp());
        ASSERT_TRUE(LogContains(Message(52), 10000)) << SessionLogText();
        ASSERT_TRUE(ownTraffic_.Start({"/bin/bash", sourceDir_ + "/scripts/netns-session.sh", "pc", runDir_.string(),
                                       "python3", sourceDir_ + "/scripts/own_traffic.py", "10.147.17.5", "10.147.17.5",
                                       "6154", "1.5", "60"}));
        ASSERT_TRUE(ownTraffic_.WaitForLine("sending", 10000)) << "the own traffic did not start";
        std::this_thread::sleep_for(std::chrono::milliseconds(4500));
        EXPECT_EQ(SessionLogText().find(Message(35)), std::string::npos) << "an interface answered";
    }

    // Ends within 3 s of the way out (taken at start); the figure goes to the log for the README.
    void ExpectClosedWithinThreeSeconds(const char* way, std::chrono::steady_clock::time_point start)
    {
        const auto sinceStart = std::chrono::steady_clock::now() - start;
        ExpectEndedAndLeftEveryNetwork(
            3000 - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count()));
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("closing by %s with own traffic: %.2f s\n", way, took.count());
    }

    rd_test::ChildProcess ownTraffic_;
};

TEST_F(OwnTrafficEndToEnd, CloseButtonEndsTheProgramWithinThreeSeconds)
{
    ASSERT_NO_FATAL_FAILURE(ConnectWhileOwnTrafficArrives());
    const auto start = std::chrono::steady_clock::now();
    desktop_->Click(window_, kCloseButton.x, kCloseButton.y);
    ExpectClosedWithinThreeSeconds("the close button", start);
}

TEST_F(OwnTrafficEndToEnd, SigtermEndsTheProgramWithinThreeSeconds)
{
    ASSERT_NO_FATAL_FAILURE(ConnectWhileOwnTrafficArrives());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(program_.Signal(SIGTERM));
    ExpectClosedWithinThreeSeconds("SIGTERM", start);
}

} // namespace

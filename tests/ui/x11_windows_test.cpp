// The dialogs as real windows on a private X server (Xvfb, no window manager): round corners
// cut into the window's shape (pictures kept with RD_SCREENSHOT_DIR=docs/screenshots), dragging
// by the caption but not by a button, a real click answering the question, and a second program
// instance refused while the first runs, the first one's shutdown destroying its windows on
// SIGTERM.

#include <gtest/gtest.h>

#include "tests/ui/probe_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Shell(const std::string& command)
{
    rd_test::SubprocessOptions options = rd_test::CapturedOutput();
    options.errors = rd_test::Stream::kInherit;
    std::string out = rd_test::RunShell(command, 30000, options).output;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

struct Geometry
{
    int x = 0, y = 0, w = 0, h = 0;
};

using Child = rd_test::Subprocess;
using rd_test_ui::ProbeOptions;

// How long a probe may take to show its frame or to end once answered. The waits end as soon as
// the probe does; the bound is generous because a loaded machine (a parallel test run on two
// cores) can take seconds to start or tear down a Qt program.
constexpr int kReadyWaitMs = 20000;

class X11WindowsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0
            || access("/usr/bin/import", X_OK) != 0)
            return;
        toolsFound_ = true;
        // -displayfd: Xvfb picks a free display number itself and writes it to standard output, so
        // parallel runs (and other X servers on the machine) cannot race for the same number.
        // -noreset: without it the server resets each time its last client leaves (between two
        // probes), and a probe that connects during the reset finds no display.
        xvfb_ = new Child();
        xvfb_->Start(
            {"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"});
        if (!xvfb_->WaitForOutput("\n", 30000))
            return;
        display_ = static_cast<int>(std::strtol(xvfb_->Output().c_str(), nullptr, 10));
        const std::string d = ":" + std::to_string(display_);
        // The number is written once the server takes clients; still wait for a first answer.
        for (int i = 0; i < 100 && Shell("DISPLAY=" + d + " xdotool getdisplaygeometry 2>/dev/null").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // A grey desktop, so that the cut corners show against it.
        Shell("DISPLAY=" + d + " xsetroot -solid '#2B2F3A' 2>/dev/null");
    }
    static void TearDownTestSuite()
    {
        if (xvfb_ != nullptr) {
            xvfb_->Signal(SIGTERM);
            if (rd_test_ui::WaitExit(*xvfb_, 3000) == -1)
                xvfb_->Stop();
            delete xvfb_;
            xvfb_ = nullptr;
        }
    }

    void SetUp() override
    {
        if (!toolsFound_)
            GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick";
        // With the tools there, a server that did not come up is a failure, not a reason to skip.
        ASSERT_GE(display_, 0) << "Xvfb did not report its display within 30 s";
        const char* bin = std::getenv("RD_BIN_DIR");
        probe_ = std::string(bin != nullptr ? bin : "bin") + "/rd_entry_probe";
        ASSERT_EQ(access(probe_.c_str(), X_OK), 0) << probe_;
        work_ = fs::temp_directory_path() / ("rd_x11_test_" + std::to_string(getpid()));
        fs::create_directories(work_ / "run");
        chmod((work_ / "run").c_str(), 0700);
        // Pictures go to RD_SCREENSHOT_DIR when set (docs/screenshots keeps the committed ones),
        // else beside the test's other files.
        const char* shots = std::getenv("RD_SCREENSHOT_DIR");
        shots_ = shots != nullptr ? fs::path(shots) : work_ / "screenshots";
    }
    void TearDown() override
    {
        if (!work_.empty())
            fs::remove_all(work_);
    }

    std::vector<std::string> Env() const
    {
        return {"DISPLAY=:" + std::to_string(display_), "QT_QPA_PLATFORM=xcb",
                "XDG_RUNTIME_DIR=" + (work_ / "run").string(), "XDG_CONFIG_HOME=" + (work_ / "config").string()};
    }
    std::string X(const std::string& args) const
    {
        return Shell("DISPLAY=:" + std::to_string(display_) + " " + args + " 2>/dev/null");
    }
    void SetLanguage(int index) const
    {
        fs::create_directories(work_ / "config" / "remote-diagnostic");
        std::ofstream(work_ / "config" / "remote-diagnostic" / "setting.ini")
            << "[PREFER]\nLanguageIndex=" << index << "\n";
    }
    // The visible window with this title, waiting for it to appear.
    std::string WindowNamed(const std::string& title) const
    {
        for (int i = 0; i < 300; ++i) {
            std::string id = X("xdotool search --onlyvisible --name '^" + title + "$'");
            if (!id.empty())
                return id.substr(0, id.find('\n'));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    Geometry GeometryOf(const std::string& id) const
    {
        Geometry g;
        std::istringstream in(X("xdotool getwindowgeometry --shell " + id));
        std::string line;
        while (std::getline(in, line)) {
            auto eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            int v = static_cast<int>(std::strtol(line.c_str() + eq + 1, nullptr, 10));
            std::string k = line.substr(0, eq);
            if (k == "X")
                g.x = v;
            if (k == "Y")
                g.y = v;
            if (k == "WIDTH")
                g.w = v;
            if (k == "HEIGHT")
                g.h = v;
        }
        return g;
    }
    // The window's geometry once two readings 100 ms apart agree (a dialog may still be placed
    // after it is mapped), at most for about 5 s.
    Geometry SettledGeometryOf(const std::string& id) const
    {
        Geometry last = GeometryOf(id);
        for (int i = 0; i < 50; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const Geometry now = GeometryOf(id);
            if (now.x == last.x && now.y == last.y && now.w == last.w && now.h == last.h && now.w > 0)
                return now;
            last = now;
        }
        return last;
    }
    // Saves the screen around the window (the desktop shows through its cut corners) and returns
    // the colour of a pixel of that picture, relative to the window's top-left corner.
    std::string Shoot(const Geometry& g, const std::string& name) const
    {
        fs::create_directories(shots_);
        std::string file = (shots_ / name).string();
        X("/usr/bin/import -window root -crop " + std::to_string(g.w + 16) + "x" + std::to_string(g.h + 16) + "+"
          + std::to_string(g.x - 8) + "+" + std::to_string(g.y - 8) + " +repage -strip " + file);
        return file;
    }
    std::string PixelOf(const std::string& file, int x, int y) const
    {
        return Shell("/usr/bin/convert " + file + " -format '%[pixel:p{" + std::to_string(x + 8) + ","
                     + std::to_string(y + 8) + "}]' info: 2>/dev/null");
    }
    void Drag(int fromX, int fromY, int dx, int dy) const
    {
        X("xdotool mousemove " + std::to_string(fromX) + " " + std::to_string(fromY) + " mousedown 1");
        for (int step = 1; step <= 5; ++step)
            X("xdotool mousemove " + std::to_string(fromX + dx * step / 5) + " "
              + std::to_string(fromY + dy * step / 5));
        X("xdotool mouseup 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    static inline bool toolsFound_ = false;
    static inline int display_ = -1;
    static inline Child* xvfb_ = nullptr;
    std::string probe_;
    fs::path work_;
    fs::path shots_;
};

TEST_F(X11WindowsTest, ASecondInstanceIsRefusedWhileTheFirstRunsAndTheFirstShutsDownOnSigterm)
{
    SetLanguage(0);
    Child first;
    ASSERT_TRUE(first.Start({probe_}, ProbeOptions(Env(), work_.string())));
    ASSERT_TRUE(first.WaitForOutput("shown", kReadyWaitMs)) << first.Output();

    Child second;
    ASSERT_TRUE(second.Start({probe_}, ProbeOptions(Env(), work_.string())));
    // A task bar shows the program's name and icon for the dialog, not its window name.
    const std::string id = WindowNamed("Remote Diagnostic");
    ASSERT_FALSE(id.empty()) << "the second instance showed no message dialog titled with the program's name";
    EXPECT_NE(X("xprop -id " + id + " _NET_WM_ICON").find("_NET_WM_ICON(CARDINAL)"), std::string::npos)
        << "the dialog carries no icon";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Geometry g = GeometryOf(id);
    EXPECT_EQ(g.w, 400);
    EXPECT_EQ(g.h, 250);

    // Round corners: the desktop shows at the window's corner, the caption band just inside.
    const std::string shot = Shoot(g, "messageboxdlg.png");
    EXPECT_EQ(PixelOf(shot, 0, 0), PixelOf(shot, -4, -4)) << "corner not cut";
    EXPECT_NE(PixelOf(shot, g.w / 2, 4), PixelOf(shot, -4, -4)) << "caption band missing";

    // Dragged by the caption; not by the OK button.
    Drag(g.x + 60, g.y + 20, 100, 60);
    Geometry moved = GeometryOf(id);
    EXPECT_EQ(moved.x, g.x + 100);
    EXPECT_EQ(moved.y, g.y + 60);
    Drag(moved.x + g.w / 2, moved.y + g.h - 32, 80, 40);
    const Geometry still = GeometryOf(id);
    EXPECT_EQ(still.x, moved.x);
    EXPECT_EQ(still.y, moved.y);
    EXPECT_TRUE(second.Running()); // released off the button: no click
    // A click on OK closes the dialog and the second instance ends with 0.
    X("xdotool mousemove " + std::to_string(moved.x + g.w / 2) + " " + std::to_string(moved.y + g.h - 32) + " click 1");
    const int status = rd_test_ui::WaitExit(second, kReadyWaitMs);
    ASSERT_NE(status, -1) << "the second instance did not end";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_TRUE(first.Running());
    first.Signal(SIGTERM);
    const int firstStatus = rd_test_ui::WaitExit(first, kReadyWaitMs);
    ASSERT_NE(firstStatus, -1);
    EXPECT_TRUE(WIFEXITED(firstStatus));
    EXPECT_EQ(WEXITSTATUS(firstStatus), 0);
    EXPECT_NE(first.Output().find("destroyed"), std::string::npos) << "the shutdown did not destroy the frame";
}

TEST_F(X11WindowsTest, TheRefusalInChinese)
{
    SetLanguage(1);
    Child first;
    ASSERT_TRUE(first.Start({probe_}, ProbeOptions(Env(), work_.string())));
    ASSERT_TRUE(first.WaitForOutput("shown", kReadyWaitMs));
    Child second;
    ASSERT_TRUE(second.Start({probe_}, ProbeOptions(Env(), work_.string())));
    const std::string id = WindowNamed("远程诊断");
    ASSERT_FALSE(id.empty()) << "the title follows the language in use";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shoot(GeometryOf(id), "messageboxdlg_chs.png");
    X("xdotool key --window " + id + " Return");
    EXPECT_NE(rd_test_ui::WaitExit(second, kReadyWaitMs), -1);
    first.Signal(SIGTERM);
    EXPECT_NE(rd_test_ui::WaitExit(first, kReadyWaitMs), -1);
}

struct QuestionCase
{
    int language;
    const char* shot;
    bool yes;
};

class X11QuestionTest : public X11WindowsTest, public ::testing::WithParamInterface<QuestionCase>
{
};

TEST_P(X11QuestionTest, AClickOnAButtonAnswersTheQuestion)
{
    const QuestionCase c = GetParam();
    SetLanguage(c.language);
    Child question;
    ASSERT_TRUE(question.Start({probe_, "--question"}, ProbeOptions(Env(), work_.string())));
    const std::string id = WindowNamed("BusyBoxDlg");
    ASSERT_FALSE(id.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Geometry g = SettledGeometryOf(id);
    EXPECT_EQ(g.w, 450);
    EXPECT_EQ(g.h, 350);
    const std::string shot = Shoot(g, c.shot);
    EXPECT_EQ(PixelOf(shot, 0, 0), PixelOf(shot, -4, -4)) << "corner not cut";
    // A click on the text changes nothing; then the answer.
    X("xdotool mousemove " + std::to_string(g.x + g.w / 2) + " " + std::to_string(g.y + g.h / 2) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(question.Running());
    const int buttonX = g.x + g.w / 2 + (c.yes ? -57 : 57);
    X("xdotool mousemove " + std::to_string(buttonX) + " " + std::to_string(g.y + g.h - 32) + " click 1");
    const int status = rd_test_ui::WaitExit(question, kReadyWaitMs);
    ASSERT_NE(status, -1) << "the click at the button did not answer; the probe said: " << question.Output();
    EXPECT_EQ(WEXITSTATUS(status), c.yes ? 6 : 7);
}

INSTANTIATE_TEST_SUITE_P(Answers, X11QuestionTest,
                         ::testing::Values(QuestionCase {0, "yes_no_messageboxdlg.png", true},
                                           QuestionCase {1, "yes_no_messageboxdlg_chs.png", false}),
                         [](const auto& row) {
                             return std::string(row.param.language == 1 ? "chinese_no" : "english_yes");
                         });

} // namespace

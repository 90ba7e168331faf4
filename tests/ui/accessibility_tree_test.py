#!/usr/bin/python3
"""What a screen reader is told of the program's main window, read through AT-SPI.

Runs the Linux program on a private X server inside its own D-Bus session (run it under
dbus-run-session), with no service to talk to, and reads the accessibility tree: the window is a
frame named by the program's title, the page options a page tab list of page tabs (the shown page's
selected), the session log, the chat's message list and its message entry named, the caption
buttons named by what they do, and nothing of a hidden page showing. Pressing a page tab shows its
page. Both languages.

Usage: accessibility_tree_test.py PROGRAM
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

try:
    import pyatspi
except ImportError:  # the Debian package python3-pyatspi is the system Python's
    pyatspi = None

PROGRAM = None

# Names by language index (0 English, 1 Chinese), as resource/messages.xml has them.
NAMES = {
    0: {"title": "Remote Diagnostic", "tabs": ["Remote session", "Chat", "Release notes"], "tab_list": "Pages",
        "log": "Session log", "chat_list": "Chat messages", "entry": "Message to send",
        "minimise": "Minimise", "close": "Close", "notes_heading": "Release notes"},
    1: {"title": "远程诊断", "tabs": ["远程会话", "聊天", "版本说明"], "tab_list": "页面",
        "log": "会话日志", "chat_list": "聊天消息", "entry": "待发送的消息",
        "minimise": "最小化", "close": "关闭", "notes_heading": "版本说明"},
}


def walk(node, depth=0):
    """Every node under node, with the node itself, depth first (bounded depth)."""
    yield node
    if depth > 40:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def selected(node):
    return node.getState().contains(pyatspi.STATE_SELECTED)


class ProgramUnderAtSpi:
    """The program on its own X server, found in the AT-SPI registry."""

    def __init__(self, language):
        self.folder = tempfile.mkdtemp(prefix="rd-a11y-")
        config = os.path.join(self.folder, "config", "remote-diagnostic")
        os.makedirs(config)
        with open(os.path.join(config, "setting.ini"), "w", encoding="utf-8") as f:
            f.write("[PREFER]\nLanguageIndex=%d\n" % language)
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"], pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            display = f.readline().strip()
        env = dict(os.environ, DISPLAY=":" + display, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   XDG_CONFIG_HOME=os.path.join(self.folder, "config"),
                   XDG_STATE_HOME=os.path.join(self.folder, "state"),
                   XDG_RUNTIME_DIR=self.folder)
        env.pop("QT_QPA_PLATFORM", None)
        self.program = subprocess.Popen([PROGRAM], cwd=os.path.dirname(PROGRAM), env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.app = None

    def find_app(self, timeout=15.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.name == "remote-diagnostic" and app.childCount > 0:
                    frame = app.getChildAtIndex(0)
                    # The tree is complete once the session page's log is in it.
                    if frame is not None and any(n.getRoleName() == "text" for n in walk(frame)):
                        self.app = app
                        return app
            time.sleep(0.2)
        raise AssertionError("the program did not appear in the accessibility registry within %.0f s" % timeout)

    def close(self):
        for process in (self.program, self.xvfb):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


class AccessibilityTreeTest(unittest.TestCase):
    def check_language(self, language):
        names = NAMES[language]
        program = ProgramUnderAtSpi(language)
        try:
            app = program.find_app()
            frame = app.getChildAtIndex(0)
            self.assertEqual(frame.getRoleName(), "frame")
            self.assertEqual(frame.name, names["title"])

            nodes = list(walk(frame))
            lists = [n for n in nodes if n.getRoleName() == "page tab list"]
            self.assertEqual(len(lists), 1, "one page tab list")
            self.assertEqual(lists[0].name, names["tab_list"])
            tabs = [lists[0].getChildAtIndex(i) for i in range(lists[0].childCount)]
            tabs = [t for t in tabs if t.getRoleName() == "page tab"]
            self.assertEqual([t.name for t in tabs], names["tabs"])
            self.assertEqual([selected(t) for t in tabs], [True, False, False], "the session page is shown first")

            def named(name):
                found = [n for n in walk(frame) if n.name == name]
                self.assertEqual(len(found), 1, "one node named %r" % name)
                return found[0]

            log, chat_list, entry = named(names["log"]), named(names["chat_list"]), named(names["entry"])
            for node in (log, chat_list, entry):
                self.assertEqual(node.getRoleName(), "text", node.name)
            self.assertEqual(named(names["minimise"]).getRoleName(), "push button")
            self.assertEqual(named(names["close"]).getRoleName(), "push button")
            self.assertTrue(showing(log))
            self.assertFalse(showing(chat_list), "the chat page is hidden")
            self.assertFalse(showing(entry), "the chat page is hidden")
            headings = [n for n in walk(frame) if n.getRoleName() == "label" and n.name == names["notes_heading"]]
            self.assertTrue(headings, "the release notes are in the tree")
            self.assertFalse(any(showing(n) for n in headings), "the release notes lie under the session page")

            # Pressing the chat tab shows the chat page, as a click does.
            action = tabs[1].queryAction()
            self.assertIn("Press", [action.getName(i) for i in range(action.nActions)])
            action.doAction([action.getName(i) for i in range(action.nActions)].index("Press"))
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline and not showing(chat_list):
                time.sleep(0.1)
            self.assertTrue(showing(chat_list), "the chat page shows after its tab is pressed")
            self.assertTrue(showing(entry))
            self.assertFalse(showing(log), "the session page is hidden")
            self.assertEqual([selected(t) for t in tabs], [False, True, False])

            # The release notes page has no window of its own: its text shows once its tab is pressed.
            action = tabs[2].queryAction()
            action.doAction([action.getName(i) for i in range(action.nActions)].index("Press"))
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline and not any(showing(n) for n in headings):
                time.sleep(0.1)
            self.assertTrue(any(showing(n) for n in headings), "the release notes show on their page")
            self.assertFalse(showing(chat_list))
        finally:
            program.close()

    def test_english(self):
        self.check_language(0)

    def test_chinese(self):
        self.check_language(1)


if __name__ == "__main__":
    if pyatspi is None:
        print("rd-skip: every case skipped: the system Python has no pyatspi (python3-pyatspi)")
        sys.exit(0)
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    PROGRAM = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1], verbosity=2)

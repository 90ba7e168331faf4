#pragma once
// Shared set-up of the toolkit tests: Qt's offscreen platform, the toolkit's application object,
// and skins written by the test into a private resource folder.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "toolkit/core/dui_string.h"
#include "toolkit/window_messages.h"

class QWidget;
class CControlUI;

namespace toolkit_test {

// Offscreen platform and the toolkit's application object; call before any window is made.
void EnsureToolkit();

// A fresh resource folder for the test (the toolkit's resource path points at it).
std::filesystem::path UseTemporaryResources();
// The project's own resource folder (skins and messages.xml of the program).
void UseProjectResources();

void WriteFile(const std::filesystem::path& path, const std::string& text);

// Handles posted messages until done() or the time is up; returns done().
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::milliseconds(3000));
void Pump(std::chrono::milliseconds duration = std::chrono::milliseconds(20));

std::string Narrow(const CDuiString& text);

// The Qt widget of a toolkit window, and a control of the window's paint manager by name, for
// windows whose paint manager is private to them.
QWidget* WindowWidget(HWND hwnd);
CControlUI* FindControlIn(HWND hwnd, const wchar_t* name);

} // namespace toolkit_test

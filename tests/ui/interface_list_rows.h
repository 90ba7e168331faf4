#pragma once
// The rows of the session page's interface list test, the same on both builds: how many
// interfaces the worker shows and which one the chat talks to. The list is a scrolling one: every
// line is there, the chat's one is in view as the list is shown, and the last can be brought into
// view, however many there are.

#include <ostream>
#include <string>
#include <vector>

#include "session/session_window_side.h"

struct InterfaceListRow
{
    const char* name;
    size_t count;
    size_t chatWith; // SessionWindowSide::kNoInterface: none
};

inline void PrintTo(const InterfaceListRow& row, std::ostream* out)
{
    *out << row.name;
}

inline const InterfaceListRow kInterfaceListRows[] = {
    {.name = "none found", .count = 0, .chatWith = SessionWindowSide::kNoInterface},
    {.name = "one, the chat's", .count = 1, .chatWith = 0},
    {.name = "two, the second chosen", .count = 2, .chatWith = 1},
    {.name = "three, the third chosen", .count = 3, .chatWith = 2},
    {.name = "three, the chat with none", .count = 3, .chatWith = SessionWindowSide::kNoInterface},
    {.name = "forty, the first chosen", .count = 40, .chatWith = 0},
    {.name = "forty, the twentieth chosen", .count = 40, .chatWith = 19},
    {.name = "forty, the last chosen", .count = 40, .chatWith = 39},
};

inline std::vector<FoundInterface> InterfacesOf(const InterfaceListRow& row)
{
    std::vector<FoundInterface> found;
    for (size_t i = 0; i < row.count; ++i)
        found.push_back({.label = "VCI-" + std::to_string(i + 1), .address = "10.147.17." + std::to_string(20 + i)});
    return found;
}

// The list's text as the page shows it, with the messages "M150", "M152" and "M155" of the tests'
// string store.
inline std::wstring ExpectedListText(const InterfaceListRow& row)
{
    if (row.count == 0)
        return L"M155";
    std::wstring text;
    const std::vector<FoundInterface> found = InterfacesOf(row);
    for (size_t i = 0; i < found.size(); ++i) {
        if (i > 0)
            text += L"\n";
        text += std::wstring(found[i].label.begin(), found[i].label.end()) + L" ("
            + std::wstring(found[i].address.begin(), found[i].address.end()) + L")";
        if (i == row.chatWith)
            text += L" M152";
    }
    return text;
}

// Where the line of interface i starts in that text.
inline long LineStart(const InterfaceListRow& row, size_t i)
{
    const std::wstring text = ExpectedListText(row);
    size_t at = 0;
    for (size_t line = 0; line < i; ++line)
        at = text.find(L'\n', at) + 1;
    return static_cast<long>(at);
}

#pragma once
// The process-wide multi-language string store behind the message table: number -> text in the
// language loaded last. Safe to use from any thread: the UI thread reloads it while the session
// worker looks texts up. Qt-free, so work threads and tests use it without a display.

#include <string>

namespace multi_language_string_store {

// Stores text under number, replacing the text the number had.
void Add(int number, const std::wstring& text);

// Copies the text of number into text; false (text untouched) when the number has none.
bool Get(int number, std::wstring& text);

// Drops every entry; for tests only (the program never empties the table).
void ClearForTesting();

} // namespace multi_language_string_store

#pragma once
// The current language index: process-wide, 1 = Chinese (message section "CHS"), every other
// value English ("ENG"). Values other than 0 and 1 are kept as they are, never rewritten.
// Thread: any; written by start-up and the language menu on the UI thread, read by the message
// table loader and the language menu.

int GetCurrentLanguageIndex();
void SetCurrentLanguageIndex(int index);

// Start-up: the current language index from the settings file (0 when it has none).
void LoadLanguageIndexFromSettings();

// The message-file section of a language index: L"CHS" for 1, L"ENG" otherwise.
const wchar_t* MessageSectionName(int languageIndex);

#pragma once
// Loading the message table (multi_language_string_store) from the message file "messages.xml" in
// the toolkit's resource folder, in the current language.
//
// The file's rules: the root element is exactly "Messages"; its first child element named "ENG"
// (English) or "CHS" (Chinese) is the language section, later ones of the same name are ignored.
// Each child element of the section named "IDS_" followed by a decimal number is an entry whose
// text (the element's own text, entities decoded, nested elements not visited) is stored under
// that number, replacing what the number had; other names are skipped. The number is read as
// "%d" reads it: leading blanks and a sign accepted, reading stops at the first non-digit
// ("IDS_12x" is 12, "IDS_007" is 7), beyond 32 bits it wraps. When no number can be read the
// entry goes under the number of the entry before it in the same load (0 for the first); the
// message file is not expected to hold such entries. The table is never emptied: a load only adds
// and replaces. Thread: UI thread; lookups from other threads stay safe during a load (each
// lookup sees either the old or the new text of a number).

#include <cstddef>
#include <string>

// Loads the section of the current language index from <resource path>messages.xml. True when
// the file was read, its root is "Messages" and the section exists (even empty); false otherwise,
// with the table as it was.
bool loadMessageTable();

// The same from a given file and language index.
bool LoadMessageTableFromFile(const std::wstring& path, int languageIndex);

// The same from the bytes of a message file (UTF-8).
bool LoadMessageTableFromBytes(const void* data, size_t size, int languageIndex);

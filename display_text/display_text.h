#pragma once
// Text that comes from outside the program (the service's answers, discovery labels, a chat peer's
// messages, a client's requests to a stand-in) made safe to print on a terminal or in a log line.
// Used by rdiag and by the stand-ins, so that nothing a peer sends can drive the terminal.
//
// Escaped: C0 controls and DEL as \xNN (\n, \r, \t for those three), C1 controls U+0080..U+009F,
// the bidirectional controls (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069) and the line
// and paragraph separators U+2028, U+2029 as \uNNNN, and every byte that is not part of valid UTF-8
// as \xNN. Everything else, backslashes included, passes unchanged: the result is for reading, not
// for decoding back. Pure functions, any thread.

#include <string>
#include <string_view>

enum class LineFeeds {
    kEscape, // one field on one line: a line feed is shown as \n
    kKeep, // text that carries its own lines (chat messages): line feeds pass
};

// The result is valid UTF-8 and holds no control character other than kept line feeds.
std::string EscapeForDisplay(std::string_view utf8, LineFeeds lineFeeds = LineFeeds::kEscape);

// A JSON document as a JSON writer gives it (valid UTF-8, controls below U+0020 already escaped)
// with the C1 controls, the bidirectional controls and the line and paragraph separators of its
// strings written as \uNNNN escapes too: the same document to a JSON reader, inert on a terminal.
std::string EscapeJsonForDisplay(std::string_view json);

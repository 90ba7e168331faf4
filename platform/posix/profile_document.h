#pragma once
// Internal: an INI file's text held as its lines, with Windows' profile rules for finding sections
// and keys. Not for use above platform/; the profile functions (profile.h) read and write files
// through it, and the fuzz target drives it directly.
//
// The text is UTF-8 (a leading byte-order mark is kept). Lines that are not touched by a change
// keep their exact bytes, whatever they contain. Section and key names compare ignoring ASCII
// case; names and values are trimmed of blanks (space, tab, CR, VT, FF, and the DOS end-of-file
// byte 0x1A). A line "[name]" opens a section (the name runs to the last "]"; without one the line is a key); a line
// starting with ";" is a comment; any other line is a key, "name=value" or "name" alone (empty
// value). Lines before the first section belong to no section. The first section of a name and
// the first key of a name in it are the ones read and changed.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform_detail {

class ProfileDocument
{
public:
    explicit ProfileDocument(std::string bytes);

    // The value of key in section, with one pair of matching enclosing quotes (' or ") removed;
    // nullopt when the section or key is missing.
    std::optional<std::wstring> Value(const std::wstring& section, const std::wstring& key) const;
    // Section names in file order, each once.
    std::vector<std::wstring> SectionNames() const;
    // Key names of the first section of that name; nullopt when the section is missing.
    std::optional<std::vector<std::wstring>> KeyNames(const std::wstring& section) const;

    // True when a name or value can be written without changing the file's structure: no line
    // break, no NUL, and for names nothing that would read back differently ("=" in a key, "]" in
    // a section, a leading "[" or ";" in a key, blanks at either end of a name).
    static bool WritableSectionName(const std::wstring& section);
    static bool WritableKeyName(const std::wstring& key);
    static bool WritableValue(const std::wstring& value);

    // Sets key to value, adding the key at the end of its section, or the section at the end of
    // the document, when missing. The key line is rewritten as "name=value" with the spelling of
    // the name already in the file. Preconditions: the Writable* checks hold.
    void SetValue(const std::wstring& section, const std::wstring& key, const std::wstring& value);
    // Removes the key line; false when there was none.
    bool RemoveKey(const std::wstring& section, const std::wstring& key);
    // Removes the first section of that name with every line up to the next section.
    bool RemoveSection(const std::wstring& section);

    std::string Bytes() const;

private:
    enum class Kind { kOther, kSection, kKey };
    // One line of the text: [begin, textEnd) is the line without its line break ("\n" or "\r\n",
    // none for an unterminated last line); next is where the following line begins.
    struct LineSpan
    {
        size_t begin;
        size_t textEnd;
        size_t next;
    };
    struct ParsedLine
    {
        Kind kind = Kind::kOther;
        std::wstring name;
        std::wstring value;
    };

    // The line that starts at begin (bodyBegin_ <= begin < bytes_.size()).
    LineSpan LineAt(size_t begin) const;
    // The start of the line that ends where the line at begin starts (begin > bodyBegin_).
    size_t LineBefore(size_t begin) const;
    std::string_view TextOf(const LineSpan& line) const;
    // The kind from the bytes alone: no conversion for blank, comment and other lines skipped.
    static Kind KindOf(std::string_view text);
    static ParsedLine Parse(std::string_view text);
    // True when the line at begin holds nothing but blanks.
    bool IsBlankLine(size_t begin) const;
    // Offset of the first section line of that name, or npos.
    size_t FindSection(const std::wstring& section) const;
    // Offset of the next section line after the one at sectionBegin, or bytes_.size().
    size_t SectionEnd(size_t sectionBegin) const;
    // Offset of the first key line of that name in the section at sectionBegin, or npos.
    size_t FindKey(size_t sectionBegin, const std::wstring& key) const;
    // Inserts text as a line at offset at (a line start or the end), ending the line before.
    void InsertLine(size_t at, const std::string& text);

    // The text is kept as it is and read line by line on each call, so that a document costs
    // the size of its file and no more, whatever the file holds.
    std::string bytes_; // the whole text, byte-order mark included
    size_t bodyBegin_ = 0; // after the byte-order mark
    std::string newLine_ = "\n";
};

} // namespace platform_detail

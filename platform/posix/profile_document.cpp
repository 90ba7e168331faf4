#include "platform/posix/profile_document.h"

#include <algorithm>

#include "platform/text_conversion.h"

namespace platform_detail {

namespace {

    bool IsBlank(wchar_t c)
    {
        return c == L' ' || c == L'\t' || c == L'\r' || c == L'\v' || c == L'\f' || c == 0x1A;
    }

    std::wstring Trim(const std::wstring& text)
    {
        size_t begin = 0;
        size_t end = text.size();
        while (begin < end && IsBlank(text[begin]))
            ++begin;
        while (end > begin && IsBlank(text[end - 1]))
            --end;
        return text.substr(begin, end - begin);
    }

    wchar_t FoldAscii(wchar_t c)
    {
        return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    }

    bool SameName(const std::wstring& a, const std::wstring& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
                   return FoldAscii(x) == FoldAscii(y);
               });
    }

    bool HasLineBreakOrNul(const std::wstring& text)
    {
        return text.find_first_of(std::wstring(L"\r\n\0", 3)) != std::wstring::npos;
    }

    bool WritableName(const std::wstring& name)
    {
        return !name.empty() && !HasLineBreakOrNul(name) && !IsBlank(name.front()) && !IsBlank(name.back());
    }

} // namespace

ProfileDocument::ProfileDocument(std::string bytes)
    : bytes_(std::move(bytes))
{
    if (bytes_.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bodyBegin_ = 3;
    // New lines follow the file's own line-break style, that of its first line break.
    const size_t firstBreak = bytes_.find('\n', bodyBegin_);
    if (firstBreak != std::string::npos && firstBreak > bodyBegin_ && bytes_[firstBreak - 1] == '\r')
        newLine_ = "\r\n";
}

ProfileDocument::LineSpan ProfileDocument::LineAt(size_t begin) const
{
    const size_t lineFeed = bytes_.find('\n', begin);
    if (lineFeed == std::string::npos)
        return {begin, bytes_.size(), bytes_.size()};
    size_t textEnd = lineFeed;
    if (textEnd > begin && bytes_[textEnd - 1] == '\r')
        --textEnd;
    return {begin, textEnd, lineFeed + 1};
}

size_t ProfileDocument::LineBefore(size_t begin) const
{
    // The previous line ends at begin; it starts after the line feed before its last byte.
    if (begin - 1 == bodyBegin_)
        return bodyBegin_;
    const size_t lineFeed = bytes_.rfind('\n', begin - 2);
    return (lineFeed == std::string::npos || lineFeed < bodyBegin_) ? bodyBegin_ : lineFeed + 1;
}

std::string_view ProfileDocument::TextOf(const LineSpan& line) const
{
    return std::string_view(bytes_).substr(line.begin, line.textEnd - line.begin);
}

ProfileDocument::Kind ProfileDocument::KindOf(std::string_view text)
{
    // The blanks are ASCII, and no byte of a multi-byte UTF-8 sequence is ASCII, so the first
    // byte that is not blank is the first character of the trimmed text.
    for (char c : text) {
        if (IsBlank(static_cast<unsigned char>(c)))
            continue;
        if (c == ';')
            return Kind::kOther;
        // A line that opens with "[" but has no "]" is an ordinary key line, as Windows reads it.
        return c == '[' && text.find(']') != std::string_view::npos ? Kind::kSection : Kind::kKey;
    }
    return Kind::kOther;
}

bool ProfileDocument::IsBlankLine(size_t begin) const
{
    const std::string_view text = TextOf(LineAt(begin));
    return std::all_of(text.begin(), text.end(), [](char c) { return IsBlank(static_cast<unsigned char>(c)); });
}

ProfileDocument::ParsedLine ProfileDocument::Parse(std::string_view text)
{
    ParsedLine line;
    line.kind = KindOf(text);
    if (line.kind == Kind::kOther)
        return line;
    std::wstring trimmed = Trim(WideFromUtf8(text));
    if (line.kind == Kind::kSection) {
        // The name runs to the line's last "]".
        line.name = Trim(trimmed.substr(1, trimmed.rfind(L']') - 1));
        return line;
    }
    size_t equals = trimmed.find(L'=');
    if (equals == std::wstring::npos) {
        line.name = trimmed;
    } else {
        line.name = Trim(trimmed.substr(0, equals));
        line.value = Trim(trimmed.substr(equals + 1));
    }
    return line;
}

size_t ProfileDocument::FindSection(const std::wstring& section) const
{
    for (size_t at = bodyBegin_; at < bytes_.size();) {
        const LineSpan line = LineAt(at);
        const std::string_view text = TextOf(line);
        if (KindOf(text) == Kind::kSection && SameName(Parse(text).name, section))
            return at;
        at = line.next;
    }
    return std::string::npos;
}

size_t ProfileDocument::SectionEnd(size_t sectionBegin) const
{
    size_t at = LineAt(sectionBegin).next;
    while (at < bytes_.size()) {
        const LineSpan line = LineAt(at);
        if (KindOf(TextOf(line)) == Kind::kSection)
            return at;
        at = line.next;
    }
    return bytes_.size();
}

size_t ProfileDocument::FindKey(size_t sectionBegin, const std::wstring& key) const
{
    for (size_t at = LineAt(sectionBegin).next; at < bytes_.size();) {
        const LineSpan line = LineAt(at);
        const std::string_view text = TextOf(line);
        const Kind kind = KindOf(text);
        if (kind == Kind::kSection)
            break;
        if (kind == Kind::kKey && SameName(Parse(text).name, key))
            return at;
        at = line.next;
    }
    return std::string::npos;
}

std::optional<std::wstring> ProfileDocument::Value(const std::wstring& section, const std::wstring& key) const
{
    const size_t s = FindSection(section);
    if (s == std::string::npos)
        return std::nullopt;
    const size_t k = FindKey(s, key);
    if (k == std::string::npos)
        return std::nullopt;
    std::wstring value = Parse(TextOf(LineAt(k))).value;
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

std::vector<std::wstring> ProfileDocument::SectionNames() const
{
    std::vector<std::wstring> names;
    for (size_t at = bodyBegin_; at < bytes_.size();) {
        const LineSpan line = LineAt(at);
        at = line.next;
        const std::string_view text = TextOf(line);
        if (KindOf(text) != Kind::kSection)
            continue;
        std::wstring name = Parse(text).name;
        bool seen = std::any_of(names.begin(), names.end(), [&](const std::wstring& n) { return SameName(n, name); });
        if (!seen)
            names.push_back(std::move(name));
    }
    return names;
}

std::optional<std::vector<std::wstring>> ProfileDocument::KeyNames(const std::wstring& section) const
{
    const size_t s = FindSection(section);
    if (s == std::string::npos)
        return std::nullopt;
    std::vector<std::wstring> names;
    const size_t end = SectionEnd(s);
    for (size_t at = LineAt(s).next; at < end;) {
        const LineSpan line = LineAt(at);
        at = line.next;
        const std::string_view text = TextOf(line);
        if (KindOf(text) == Kind::kKey)
            names.push_back(Parse(text).name);
    }
    return names;
}

bool ProfileDocument::WritableSectionName(const std::wstring& section)
{
    return WritableName(section) && section.find(L']') == std::wstring::npos;
}

bool ProfileDocument::WritableKeyName(const std::wstring& key)
{
    return WritableName(key) && key.find(L'=') == std::wstring::npos && key.front() != L'[' && key.front() != L';';
}

bool ProfileDocument::WritableValue(const std::wstring& value)
{
    return !HasLineBreakOrNul(value);
}

void ProfileDocument::InsertLine(size_t at, const std::string& text)
{
    std::string inserted;
    // Only the last line can lack its line break: it gets one before a line goes after it.
    if (at == bytes_.size() && at > bodyBegin_ && bytes_.back() != '\n')
        inserted = newLine_;
    inserted += text;
    inserted += newLine_;
    bytes_.insert(at, inserted);
}

void ProfileDocument::SetValue(const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    const size_t s = FindSection(section);
    if (s == std::string::npos) {
        // Sections are set apart by one blank line, as Windows writes them.
        if (bytes_.size() > bodyBegin_ && !IsBlankLine(LineBefore(bytes_.size())))
            InsertLine(bytes_.size(), "");
        // Appended, not "[" + ...: GCC 12 at -O3 warns (-Wrestrict, wrongly) on a literal + a temporary.
        InsertLine(bytes_.size(), std::string("[").append(Utf8FromWide(section)).append("]"));
        InsertLine(bytes_.size(), Utf8FromWide(key) + "=" + Utf8FromWide(value));
        return;
    }
    const size_t k = FindKey(s, key);
    if (k != std::string::npos) {
        const LineSpan line = LineAt(k);
        const std::string text = Utf8FromWide(Parse(TextOf(line)).name) + "=" + Utf8FromWide(value);
        bytes_.replace(line.begin, line.textEnd - line.begin, text);
        return;
    }
    // After the section's last non-blank line, so the blank line before the next section stays.
    const size_t first = LineAt(s).next;
    size_t at = SectionEnd(s);
    while (at > first && IsBlankLine(LineBefore(at)))
        at = LineBefore(at);
    InsertLine(at, Utf8FromWide(key) + "=" + Utf8FromWide(value));
}

bool ProfileDocument::RemoveKey(const std::wstring& section, const std::wstring& key)
{
    const size_t s = FindSection(section);
    if (s == std::string::npos)
        return false;
    const size_t k = FindKey(s, key);
    if (k == std::string::npos)
        return false;
    bytes_.erase(k, LineAt(k).next - k);
    return true;
}

bool ProfileDocument::RemoveSection(const std::wstring& section)
{
    const size_t s = FindSection(section);
    if (s == std::string::npos)
        return false;
    bytes_.erase(s, SectionEnd(s) - s);
    return true;
}

std::string ProfileDocument::Bytes() const
{
    return bytes_;
}

} // namespace platform_detail

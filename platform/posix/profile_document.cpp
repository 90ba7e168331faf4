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

ProfileDocument::ProfileDocument(const std::string& bytes)
{
    size_t start = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        byteOrderMark_ = bytes.substr(0, 3);
        start = 3;
    }
    bool newLineChosen = false;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        std::string text;
        std::string lineBreak;
        if (end == std::string::npos) {
            text = bytes.substr(start);
            start = bytes.size();
        } else {
            text = bytes.substr(start, end - start);
            lineBreak = "\n";
            if (!text.empty() && text.back() == '\r') {
                text.pop_back();
                lineBreak = "\r\n";
            }
            start = end + 1;
            // New lines follow the file's own line-break style.
            if (!newLineChosen) {
                newLine_ = lineBreak;
                newLineChosen = true;
            }
        }
        lines_.push_back(ParseLine(std::move(text), std::move(lineBreak)));
    }
}

ProfileDocument::Line ProfileDocument::ParseLine(std::string text, std::string lineBreak)
{
    Line line;
    std::wstring trimmed = Trim(WideFromUtf8(text));
    line.text = std::move(text);
    line.lineBreak = std::move(lineBreak);
    if (trimmed.empty() || trimmed.front() == L';')
        return line;
    if (trimmed.front() == L'[') {
        size_t close = trimmed.find(L']');
        line.kind = Kind::Section;
        line.name = Trim(trimmed.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
        return line;
    }
    line.kind = Kind::Key;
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
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Section && SameName(lines_[i].name, section))
            return i;
    }
    return lines_.size();
}

size_t ProfileDocument::SectionEnd(size_t index) const
{
    size_t i = index + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::Section)
        ++i;
    return i;
}

size_t ProfileDocument::FindKey(size_t sectionIndex, const std::wstring& key) const
{
    size_t end = SectionEnd(sectionIndex);
    for (size_t i = sectionIndex + 1; i < end; ++i) {
        if (lines_[i].kind == Kind::Key && SameName(lines_[i].name, key))
            return i;
    }
    return lines_.size();
}

std::optional<std::wstring> ProfileDocument::Value(const std::wstring& section, const std::wstring& key) const
{
    size_t s = FindSection(section);
    if (s == lines_.size())
        return std::nullopt;
    size_t k = FindKey(s, key);
    if (k == lines_.size())
        return std::nullopt;
    std::wstring value = lines_[k].value;
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

std::vector<std::wstring> ProfileDocument::SectionNames() const
{
    std::vector<std::wstring> names;
    for (const Line& line : lines_) {
        if (line.kind != Kind::Section)
            continue;
        bool seen
            = std::any_of(names.begin(), names.end(), [&](const std::wstring& n) { return SameName(n, line.name); });
        if (!seen)
            names.push_back(line.name);
    }
    return names;
}

std::optional<std::vector<std::wstring>> ProfileDocument::KeyNames(const std::wstring& section) const
{
    size_t s = FindSection(section);
    if (s == lines_.size())
        return std::nullopt;
    std::vector<std::wstring> names;
    size_t end = SectionEnd(s);
    for (size_t i = s + 1; i < end; ++i) {
        if (lines_[i].kind == Kind::Key)
            names.push_back(lines_[i].name);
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

void ProfileDocument::InsertLine(size_t index, const std::string& text)
{
    // The line before the new one may have been the unterminated last line.
    if (index > 0 && lines_[index - 1].lineBreak.empty())
        lines_[index - 1].lineBreak = newLine_;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), ParseLine(text, newLine_));
}

void ProfileDocument::SetValue(const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    size_t s = FindSection(section);
    if (s == lines_.size()) {
        // Sections are set apart by one blank line, as Windows writes them.
        if (!lines_.empty() && !Trim(WideFromUtf8(lines_.back().text)).empty())
            InsertLine(lines_.size(), "");
        InsertLine(lines_.size(), "[" + Utf8FromWide(section) + "]");
        InsertLine(lines_.size(), Utf8FromWide(key) + "=" + Utf8FromWide(value));
        return;
    }
    size_t k = FindKey(s, key);
    if (k != lines_.size()) {
        std::string lineBreak = lines_[k].lineBreak;
        Line replaced = ParseLine(Utf8FromWide(lines_[k].name) + "=" + Utf8FromWide(value), lineBreak);
        lines_[k] = std::move(replaced);
        return;
    }
    // After the section's last non-blank line, so the blank line before the next section stays.
    size_t at = SectionEnd(s);
    while (at > s + 1 && lines_[at - 1].kind == Kind::Other && Trim(WideFromUtf8(lines_[at - 1].text)).empty())
        --at;
    InsertLine(at, Utf8FromWide(key) + "=" + Utf8FromWide(value));
}

bool ProfileDocument::RemoveKey(const std::wstring& section, const std::wstring& key)
{
    size_t s = FindSection(section);
    if (s == lines_.size())
        return false;
    size_t k = FindKey(s, key);
    if (k == lines_.size())
        return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k));
    return true;
}

bool ProfileDocument::RemoveSection(const std::wstring& section)
{
    size_t s = FindSection(section);
    if (s == lines_.size())
        return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(s),
                 lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(s)));
    return true;
}

std::string ProfileDocument::Bytes() const
{
    std::string out = byteOrderMark_;
    for (const Line& line : lines_) {
        out += line.text;
        out += line.lineBreak;
    }
    return out;
}

} // namespace platform_detail

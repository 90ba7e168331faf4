#pragma once
// The toolkit's wide string with printf-style formatting. Wide text is wchar_t (32-bit here).
// Part of the toolkit's Qt-free core, so that work threads can format texts without Qt.

#include <string>

class CDuiString
{
public:
    CDuiString() = default;
    CDuiString(const wchar_t* text)
        : text_(text != nullptr ? text : L"")
    {
    }
    CDuiString(std::wstring text)
        : text_(std::move(text))
    {
    }

    // printf-style format on wide text ("%s" takes a wide string, "%d" an int); replaces the
    // contents and returns the new length. A format error leaves the string empty.
    int Format(const wchar_t* format, ...);

    const wchar_t* GetData() const { return text_.c_str(); }
    operator const wchar_t*() const { return text_.c_str(); }
    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }
    void Append(const wchar_t* text) { text_ += text; }
    const std::wstring& Str() const { return text_; }

    CDuiString& operator+=(const CDuiString& other)
    {
        text_ += other.text_;
        return *this;
    }
    bool operator==(const CDuiString& other) const { return text_ == other.text_; }
    bool operator==(const wchar_t* other) const { return text_ == (other != nullptr ? other : L""); }

private:
    std::wstring text_;
};

#include "vpn/service_file_text.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

size_t SkipBlanks(const std::string& text, size_t at)
{
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    return at;
}

} // namespace

std::string TokenFromText(const std::string& text)
{
    const size_t begin = SkipBlanks(text, 0);
    size_t end = begin;
    while (end < text.size() && !IsBlank(text[end]))
        ++end;
    return text.substr(begin, end - begin);
}

int PortFromText(const std::string& text, int fallback)
{
    size_t at = SkipBlanks(text, 0);
    long port = 0;
    size_t digits = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 6; ++at, ++digits)
        port = port * 10 + (text[at] - '0');
    const bool whole = digits > 0 && SkipBlanks(text, at) == text.size();
    return whole && port > 0 && port < 65536 ? static_cast<int>(port) : fallback;
}

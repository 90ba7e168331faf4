#include "session/message_text.h"

#include "toolkit/core/multi_language_string_store.h"

std::wstring MessageText(int number)
{
    std::wstring text;
    multi_language_string_store::Get(number, text);
    return text;
}

// The message-file loader on arbitrary bytes, in both languages: it must neither crash nor read
// out of bounds, and a failed load must leave the table as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/message_table.h"
#include "toolkit/core/multi_language_string_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A sentinel under a number no input can reach without also being able to replace it.
    constexpr int kSentinel = 2147483647;
    for (int language : {0, 1}) {
        multi_language_string_store::ClearForTesting();
        multi_language_string_store::Add(kSentinel, L"sentinel");
        bool loaded = LoadMessageTableFromBytes(data, size, language);
        std::wstring text;
        if (!loaded && (!multi_language_string_store::Get(kSentinel, text) || text != L"sentinel"))
            std::abort(); // a failed load changed the table
    }
    multi_language_string_store::ClearForTesting();
    return 0;
}

/*
 * Keeps one process-wide table from message number to text, created on first use, behind a
 * reader-writer lock. Lookups share the lock, while changes take it exclusively.
 */
#include "toolkit/core/multi_language_string_store.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace {

struct Store
{
    std::shared_mutex mutex;
    std::unordered_map<int, std::wstring> texts;
};

Store& TheStore()
{
    static Store store;
    return store;
}

} // namespace

namespace multi_language_string_store {

void Add(int number, const std::wstring& text)
{
    Store& store = TheStore();
    std::unique_lock lock(store.mutex);
    store.texts[number] = text;
}

bool Get(int number, std::wstring& text)
{
    Store& store = TheStore();
    std::shared_lock lock(store.mutex);
    auto found = store.texts.find(number);
    if (found == store.texts.end())
        return false;
    // Copied while the lock is held, because a later Add may replace the stored string.
    text = found->second;
    return true;
}

void ClearForTesting()
{
    Store& store = TheStore();
    std::unique_lock lock(store.mutex);
    store.texts.clear();
}

} // namespace multi_language_string_store

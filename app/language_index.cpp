#include "app/language_index.h"

#include <atomic>

#include "app/settings.h"

namespace {
std::atomic<int> currentLanguageIndex {0};
}

int GetCurrentLanguageIndex()
{
    return currentLanguageIndex.load();
}

void SetCurrentLanguageIndex(int index)
{
    currentLanguageIndex.store(index);
}

void LoadLanguageIndexFromSettings()
{
    SetCurrentLanguageIndex(ReadLanguageIndexSetting());
}

const wchar_t* MessageSectionName(int languageIndex)
{
    return languageIndex == 1 ? L"CHS" : L"ENG";
}

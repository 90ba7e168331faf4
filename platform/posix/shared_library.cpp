#include "platform/shared_library.h"

#include <dlfcn.h>

namespace {
constexpr DWORD kModNotFound = 126; // ERROR_MOD_NOT_FOUND
constexpr DWORD kProcNotFound = 127; // ERROR_PROC_NOT_FOUND
} // namespace

HMODULE LoadLibraryA(LPCSTR fileName)
{
    HMODULE module = fileName != nullptr ? dlopen(fileName, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (module == nullptr)
        SetLastError(kModNotFound);
    return module;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    void* symbol = module != nullptr && name != nullptr ? dlsym(module, name) : nullptr;
    if (symbol == nullptr) {
        SetLastError(kProcNotFound);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module)
{
    return module != nullptr && dlclose(module) == 0 ? TRUE : FALSE;
}

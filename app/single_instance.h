#pragma once
// The single-instance check of start-up: the named mutex "TELIQ_REMOTE_DIAGNOSTIC_Mutex", scoped
// to the user's session. Thread: UI thread, once, after the message table is loaded.

inline constexpr wchar_t kSingleInstanceMutexName[] = L"TELIQ_REMOTE_DIAGNOSTIC_Mutex";

// Creates the mutex, initially owned, and keeps its handle open for the rest of the process's
// life (the process's end releases it). Returns false when another instance holds it
// (ERROR_ALREADY_EXISTS); true otherwise, also when the mutex cannot be created at all, since
// a lock that cannot be made must not keep the program from running. name is for tests.
bool AcquireSingleInstance(const wchar_t* name = kSingleInstanceMutexName);

#pragma once
// The local wall-clock time, as GetLocalTime gives it on Windows.

#include "platform/posix/win_types.h"

struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

// The current local time (the time zone of the process's environment). Any thread.
void GetLocalTime(LPSYSTEMTIME time);

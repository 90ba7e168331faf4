#pragma once
// The single-instance test's second process (instance_lock_helper): RunHelper(mode, name) runs it
// to its end and gives its exit status; a Holder keeps one running that holds the name until its
// input closes (End) or it is killed (Kill), and reports "held" or "refused".

#ifdef _WIN32
#include "tests/platform/windows/instance_lock_process.h"
#else
#include "tests/platform/posix/instance_lock_process.h"
#endif

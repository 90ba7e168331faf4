#pragma once
// ztAuthToken: the service token that every call of ZTApiClient sends in "X-ZT1-Auth". Empty from
// program start; set by each ZTNetworkManager construction and kept until the process ends. The
// program has one session worker at a time, but several managers may live on different threads
// (tests, a window closed while a new one starts), so the value is read and written under a lock
// and handed out as a copy. Never logged.

#include <string>

void SetZtAuthToken(std::string token);
std::string GetZtAuthToken();

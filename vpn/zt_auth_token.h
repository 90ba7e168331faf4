#pragma once
// The service token that every call of ZTApiClient sends in "X-ZT1-Auth". Empty from program
// start; set by each ZTNetworkManager construction and kept until the process ends. Written and
// read only on the session worker thread (one at a time), so it takes no lock. Never logged.

#include <string>

extern std::string ztAuthToken;

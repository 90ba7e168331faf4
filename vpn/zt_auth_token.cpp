#include "vpn/zt_auth_token.h"

std::string ztAuthToken;

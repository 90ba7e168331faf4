#include "vpn/zt_auth_token.h"

#include <mutex>

namespace {

std::mutex tokenMutex;
std::string ztAuthToken;

} // namespace

void SetZtAuthToken(std::string token)
{
    std::lock_guard lock(tokenMutex);
    ztAuthToken = std::move(token);
}

std::string GetZtAuthToken()
{
    std::lock_guard lock(tokenMutex);
    return ztAuthToken;
}

#include "platform/service_home.h"

std::string ZeroTierServiceFolder()
{
    return "/var/lib/zerotier-one";
}

std::string ZeroTierServiceFile(const std::string& name)
{
    return ZeroTierServiceFolder() + "/" + name;
}

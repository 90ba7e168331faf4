#include "vpn/zt_network_manager.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "vpn/dto_json.h"
#include "vpn/zt_api_client.h"
#include "vpn/zt_auth_token.h"
#include "vpn/zt_status_codes.h"

ZTNetworkManager::ZTNetworkManager(std::string tokenPath, std::string planetPath, int port,
                                   std::chrono::milliseconds connectTimeout, std::chrono::milliseconds readTimeout)
    : planetPath_(std::move(planetPath))
{
    {
        std::ifstream tokenFile(tokenPath);
        if (tokenFile)
            tokenFile >> authToken; // first whitespace-delimited word; stays empty for a blank file
    }
    apiClient = std::make_shared<ZTApiClient>(port, connectTimeout, readTimeout);
    SetZtAuthToken(authToken);
}

ZTNetworkManager::~ZTNetworkManager()
{
    apiClient.reset();
    authToken.clear();
}

int ZTNetworkManager::getNodeStatus(NodeStatusDto& record)
{
    ZTApiResponse response = apiClient->getNodeStatus();
    if (response.status != 200)
        return response.status;
    NodeStatusDto decoded;
    if (!DecodeNodeStatus(response.body, decoded))
        return kZtStatusBadAnswer;
    record.address = decoded.address;
    record.online = decoded.online;
    return 200;
}

int ZTNetworkManager::listNetworks(std::vector<NetworkStatusDto>& networks)
{
    ZTApiResponse response = apiClient->listNetworks();
    if (response.status != 200)
        return response.status;
    std::vector<NetworkStatusDto> decoded;
    if (!DecodeNetworkList(response.body, decoded))
        return kZtStatusBadAnswer;
    networks.insert(networks.end(), decoded.begin(), decoded.end());
    return 200;
}

int ZTNetworkManager::joinNetwork(const std::string& networkIdOrNumber)
{
    JoinNetworkRequestDto request;
    request.allowDNS = false;
    request.allowDefault = false;
    request.allowManaged = true;
    request.allowGlobal = false;
    const std::string networkId = expandNetworkId(networkIdOrNumber, planetPath_);
    if (networkId.empty())
        return 404;
    return apiClient->joinNetwork(networkId, request).status;
}

int ZTNetworkManager::networkStatus(const std::string& networkIdOrNumber, NetworkStatusDto& record)
{
    const std::string networkId = expandNetworkId(networkIdOrNumber, planetPath_);
    if (networkId.empty())
        return 404;
    ZTApiResponse response = apiClient->networkStatus(networkId);
    if (response.status != 200)
        return response.status;
    NetworkStatusDto decoded;
    if (!DecodeNetworkStatus(response.body, decoded))
        return kZtStatusBadAnswer;
    record = std::move(decoded);
    return 200;
}

int ZTNetworkManager::leaveNetwork(const std::string& networkId)
{
    return apiClient->leaveNetwork(networkId).status;
}

std::string ZTNetworkManager::expandNetworkId(const std::string& networkNumber, const std::string& planetPath)
{
    if (networkNumber.size() != 8)
        return networkNumber;
    // Leading white space, an optional sign, digits up to the first non-digit; 0 without digits.
    const long number = std::strtol(networkNumber.c_str(), nullptr, 10);

    std::FILE* planet = std::fopen(planetPath.c_str(), "rb");
    if (planet == nullptr)
        return {};
    std::string networkId;
    unsigned char controller[5];
    if (std::fseek(planet, 0, SEEK_END) == 0 && std::ftell(planet) > 180 && std::fseek(planet, 178, SEEK_SET) == 0
        && std::fread(controller, 1, sizeof controller, planet) == sizeof controller) {
        char formatted[17];
        std::snprintf(formatted, sizeof formatted, "%02x%02x%02x%02x%02x%06lx", controller[0], controller[1],
                      controller[2], controller[3], controller[4], static_cast<unsigned long>(number) & 0xFFFFFFul);
        networkId = formatted;
    }
    std::fclose(planet);
    return networkId;
}

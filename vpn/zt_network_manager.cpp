#include "vpn/zt_network_manager.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "vpn/dto_json.h"
#include "vpn/http_request_executor.h"
#include "vpn/zt_api_client.h"
#include "vpn/zt_status_codes.h"

namespace {

std::string ReadToken(const std::string& tokenPath)
{
    std::string token;
    std::ifstream tokenFile(tokenPath);
    if (tokenFile)
        tokenFile >> token; // first whitespace-delimited word; stays empty for a blank file
    return token;
}

} // namespace

ZTNetworkManager::ZTNetworkManager(std::string tokenPath, std::string planetPath, int port,
                                   std::chrono::milliseconds deadline)
    : ZTNetworkManager(std::shared_ptr<HttpRequestExecutor>(CreateHttpRequestExecutor("127.0.0.1", port)),
                       std::move(tokenPath), std::move(planetPath), deadline)
{
}

ZTNetworkManager::ZTNetworkManager(std::shared_ptr<HttpRequestExecutor> executor, std::string tokenPath,
                                   std::string planetPath, std::chrono::milliseconds deadline)
    : authToken(ReadToken(tokenPath))
    , planetPath_(std::move(planetPath))
{
    apiClient = std::make_shared<ZTApiClient>(std::move(executor), authToken, deadline);
}

ZTNetworkManager::~ZTNetworkManager()
{
    apiClient.reset();
    authToken.clear();
}

int ZTNetworkManager::took(const ZTApiResponse& response)
{
    lastFailureReason_ = response.reason;
    return response.status;
}

int ZTNetworkManager::refused(int code, std::string reason)
{
    lastFailureReason_ = std::move(reason);
    return code;
}

int ZTNetworkManager::getNodeStatus(NodeStatusDto& record)
{
    ZTApiResponse response = apiClient->getNodeStatus();
    if (took(response) != 200)
        return response.status;
    NodeStatusDto decoded;
    if (!DecodeNodeStatus(response.body, decoded))
        return refused(kZtStatusBadAnswer, "the node status is not the expected JSON object");
    record.address = decoded.address;
    record.online = decoded.online;
    return 200;
}

int ZTNetworkManager::listNetworks(std::vector<NetworkStatusDto>& networks)
{
    ZTApiResponse response = apiClient->listNetworks();
    if (took(response) != 200)
        return response.status;
    std::vector<NetworkStatusDto> decoded;
    if (!DecodeNetworkList(response.body, decoded))
        return refused(kZtStatusBadAnswer, "the list of networks is not the expected JSON array");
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
        return refused(404, "no usable planet file at " + planetPath_);
    return took(apiClient->joinNetwork(networkId, request));
}

int ZTNetworkManager::networkStatus(const std::string& networkIdOrNumber, NetworkStatusDto& record)
{
    const std::string networkId = expandNetworkId(networkIdOrNumber, planetPath_);
    if (networkId.empty())
        return refused(404, "no usable planet file at " + planetPath_);
    ZTApiResponse response = apiClient->networkStatus(networkId);
    if (took(response) != 200)
        return response.status;
    NetworkStatusDto decoded;
    if (!DecodeNetworkStatus(response.body, decoded))
        return refused(kZtStatusBadAnswer, "the network status is not the expected JSON object");
    record = std::move(decoded);
    return 200;
}

int ZTNetworkManager::leaveNetwork(const std::string& networkId)
{
    return took(apiClient->leaveNetwork(networkId));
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

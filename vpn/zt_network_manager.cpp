#include "vpn/zt_network_manager.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/regular_file.h"
#include "platform/service_home.h"
#include "vpn/dto_json.h"
#include "vpn/http_request_executor.h"
#include "vpn/zt_api_client.h"
#include "vpn/zt_status_codes.h"

namespace {

// False when the file cannot be opened; a blank file gives an empty token.
bool ReadToken(const std::string& tokenPath, std::string& token)
{
    std::ifstream tokenFile(tokenPath);
    if (!tokenFile)
        return false;
    tokenFile >> token; // first whitespace-delimited word; stays empty for a blank file
    return true;
}

} // namespace

std::string ZTNetworkManager::DefaultTokenPath()
{
    return ZeroTierServiceFile("authtoken.secret");
}

std::string ZTNetworkManager::DefaultPlanetPath()
{
    return ZeroTierServiceFile("planet");
}

ZTNetworkManager::ZTNetworkManager(std::string tokenPath, std::string planetPath, int port,
                                   std::chrono::milliseconds deadline)
    : ZTNetworkManager(std::shared_ptr<HttpRequestExecutor>(CreateHttpRequestExecutor("127.0.0.1", port)),
                       std::move(tokenPath), std::move(planetPath), deadline)
{
}

ZTNetworkManager::ZTNetworkManager(std::shared_ptr<HttpRequestExecutor> executor, std::string tokenPath,
                                   std::string planetPath, std::chrono::milliseconds deadline)
    : tokenPath_(std::move(tokenPath))
    , planetPath_(std::move(planetPath))
{
    tokenRead_ = ReadToken(tokenPath_, authToken) && !authToken.empty();
    apiClient = std::make_shared<ZTApiClient>(std::move(executor), authToken, deadline);
}

ZTNetworkManager::~ZTNetworkManager()
{
    apiClient.reset();
    authToken.clear();
}

int ZTNetworkManager::took(const ZTApiResponse& response)
{
    // A refusal without a token is the unreadable file's fault, not a stale token's.
    if (response.status == 401 && !tokenRead_)
        return refused(kZtStatusTokenUnreadable, "no token could be read from " + tokenPath_);
    lastFailureReason_ = response.reason;
    return response.status;
}

bool ZTNetworkManager::IsNetworkNumber(const std::string& text)
{
    if (text.size() != 8)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool ZTNetworkManager::networkIdFor(const std::string& networkIdOrNumber, std::string& networkId, int& refusal)
{
    if (networkIdOrNumber.size() == 16) { // an ID; the client refuses one that is not hexadecimal
        networkId = networkIdOrNumber;
        return true;
    }
    if (!IsNetworkNumber(networkIdOrNumber)) {
        refusal = refused(kZtStatusBadNetworkNumber, "\"" + networkIdOrNumber.substr(0, 40) + "\"");
        return false;
    }
    networkId = expandNetworkId(networkIdOrNumber, planetPath_);
    if (networkId.empty()) {
        refusal = refused(404, "no usable planet file at " + planetPath_);
        return false;
    }
    return true;
}

int ZTNetworkManager::refused(int code, std::string reason)
{
    lastFailureReason_ = std::move(reason);
    return code;
}

int ZTNetworkManager::getNodeStatus(NodeStatusDto& record)
{
    ZTApiResponse response = apiClient->getNodeStatus();
    if (const int code = took(response); code != 200)
        return code;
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
    if (const int code = took(response); code != 200)
        return code;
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
    std::string networkId;
    int refusal = 0;
    if (!networkIdFor(networkIdOrNumber, networkId, refusal))
        return refusal;
    return took(apiClient->joinNetwork(networkId, request));
}

int ZTNetworkManager::networkStatus(const std::string& networkIdOrNumber, NetworkStatusDto& record)
{
    std::string networkId;
    int refusal = 0;
    if (!networkIdFor(networkIdOrNumber, networkId, refusal))
        return refusal;
    ZTApiResponse response = apiClient->networkStatus(networkId);
    if (const int code = took(response); code != 200)
        return code;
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

namespace {
constexpr size_t kMaxPlanetBytes = 1024 * 1024;
} // namespace

std::string ZTNetworkManager::expandNetworkId(const std::string& networkNumber, const std::string& planetPath)
{
    if (networkNumber.size() != 8)
        return networkNumber;
    // Eight digits only: a sign, blanks or letters would name another network than the one typed.
    if (!IsNetworkNumber(networkNumber))
        return {};
    const long number = std::strtol(networkNumber.c_str(), nullptr, 10);

    // A planet is a few kilobytes; a FIFO, device or folder in its place is refused unread.
    std::string planet;
    if (ReadRegularFile(planetPath, kMaxPlanetBytes, planet) != FileReadStatus::kRead || planet.size() < 178 + 5)
        return {};
    const auto* controller = reinterpret_cast<const unsigned char*>(planet.data() + 178);
    char formatted[17];
    std::snprintf(formatted, sizeof formatted, "%02x%02x%02x%02x%02x%06lx", controller[0], controller[1], controller[2],
                  controller[3], controller[4], static_cast<unsigned long>(number) & 0xFFFFFFul);
    return formatted;
}

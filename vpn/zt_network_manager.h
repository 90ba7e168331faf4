#pragma once
// Network operations on the local ZeroTier One service. Every operation is synchronous and
// returns the HTTP status of the service's answer; 200 is success. Failures below HTTP are
// reported as the codes of vpn/zt_status_codes.h. Used from one thread (the session worker).

#include <memory>
#include <string>
#include <vector>

#include "vpn/network_status_dto.h"

class ZTApiClient;

class ZTNetworkManager {
public:
    static constexpr const char* kDefaultTokenPath = "/var/lib/zerotier-one/authtoken.secret";
    static constexpr const char* kDefaultPlanetPath = "/var/lib/zerotier-one/planet";
    static constexpr int kDefaultPort = 9993;

    // Reads the token (first whitespace-delimited word; empty when unreadable) and creates the client.
    explicit ZTNetworkManager(std::string tokenPath = kDefaultTokenPath, std::string planetPath = kDefaultPlanetPath,
                              int port = kDefaultPort);
    ~ZTNetworkManager();
    ZTNetworkManager(const ZTNetworkManager&) = delete;
    ZTNetworkManager& operator=(const ZTNetworkManager&) = delete;

    int getNodeStatus(NodeStatusDto& record);
    int listNetworks(std::vector<NetworkStatusDto>& networks);
    int joinNetwork(const std::string& networkIdOrNumber);
    int networkStatus(const std::string& networkIdOrNumber, NetworkStatusDto& record);
    int leaveNetwork(const std::string& networkId);

    // Network number (8 decimal digits) to network ID (16 lower-case hex digits) with the controller
    // address from the planet file; empty when it cannot be formed.
    static std::string expandNetworkId(const std::string& networkNumber,
                                       const std::string& planetPath = kDefaultPlanetPath);

private:
    std::string authToken;
    std::string planetPath_;
    std::shared_ptr<ZTApiClient> apiClient;
};

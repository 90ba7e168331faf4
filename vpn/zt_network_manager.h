#pragma once
// Network operations on the local ZeroTier One service. Every operation is synchronous and
// returns the HTTP status of the service's answer; 200 is success. Failures below HTTP are
// reported as the codes of vpn/zt_status_codes.h. Used from one thread (the session worker).

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "vpn/network_status_dto.h"

class ZTApiClient;

class ZTNetworkManager
{
public:
    static constexpr const char* kDefaultTokenPath = "/var/lib/zerotier-one/authtoken.secret";
    static constexpr const char* kDefaultPlanetPath = "/var/lib/zerotier-one/planet";
    static constexpr int kDefaultPort = 9993;
    static constexpr std::chrono::milliseconds kDefaultTimeout {2000};

    // Reads the token (first whitespace-delimited word; empty when unreadable), creates the client
    // and sets ztAuthToken. Never fails. Each call waits at most connectTimeout to connect and
    // readTimeout for each read of the answer.
    explicit ZTNetworkManager(std::string tokenPath = kDefaultTokenPath, std::string planetPath = kDefaultPlanetPath,
                              int port = kDefaultPort, std::chrono::milliseconds connectTimeout = kDefaultTimeout,
                              std::chrono::milliseconds readTimeout = kDefaultTimeout);
    ~ZTNetworkManager();
    ZTNetworkManager(const ZTNetworkManager&) = delete;
    ZTNetworkManager& operator=(const ZTNetworkManager&) = delete;

    // On 200 the record's fields are assigned from the answer (a missing key empties its field);
    // on any other code the record keeps its values.
    int getNodeStatus(NodeStatusDto& record);
    // On 200 appends one record per joined network behind those already in the sequence.
    int listNetworks(std::vector<NetworkStatusDto>& networks);
    // A network number is expanded first; 404 with nothing sent when it cannot be.
    int joinNetwork(const std::string& networkIdOrNumber);
    int networkStatus(const std::string& networkIdOrNumber, NetworkStatusDto& record);
    // The ID is used unexpanded; one that is not 16 hexadecimal digits is refused
    // (kZtStatusBadNetworkId) and nothing is sent.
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

#pragma once
// Typed client of the local service's HTTP/JSON API: one call per endpoint, each over a new
// connection to 127.0.0.1:port, each carrying "X-ZT1-Auth" with the current ztAuthToken (sent even
// when empty). The calls compose requests only; they neither check the status nor read the body.
// Failures below HTTP come back as the negative codes of vpn/zt_status_codes.h in `status`.
// Thread: used by one thread at a time (the session worker); holds no connection between calls.

#include <chrono>
#include <string>

#include "vpn/network_status_dto.h"

struct ZTApiResponse
{
    int status = 0; // HTTP status, or a negative code when no usable answer arrived
    std::string body; // raw body of the answer, unread
};

class ZTApiClient
{
public:
    ZTApiClient(int port, std::chrono::milliseconds connectTimeout, std::chrono::milliseconds readTimeout);
    ~ZTApiClient();
    ZTApiClient(const ZTApiClient&) = delete;
    ZTApiClient& operator=(const ZTApiClient&) = delete;

    // Path variables must be 16 hexadecimal digits (network_id) or 10 (node_id); any other text is
    // refused with kZtStatusBadNetworkId before a request is composed.
    ZTApiResponse getNodeStatus();
    ZTApiResponse getControllerStatus();
    ZTApiResponse joinNetwork(const std::string& networkId, const JoinNetworkRequestDto& body);
    ZTApiResponse networkStatus(const std::string& networkId);
    ZTApiResponse listNetworks();
    ZTApiResponse leaveNetwork(const std::string& networkId);
    // Controller calls that change state: declared, not implemented (kZtStatusNotImplemented, nothing sent).
    ZTApiResponse generateNetwork();
    ZTApiResponse listNetworkMemberIDs(const std::string& networkId);
    ZTApiResponse createUpdateNetworkMember(const std::string& networkId, const std::string& nodeId);
    ZTApiResponse getNetworkMemberByID(const std::string& networkId, const std::string& nodeId);
    ZTApiResponse deleteNetwork(const std::string& networkId);
    ZTApiResponse listPeers();

    static bool IsNetworkId(const std::string& text);

private:
    ZTApiResponse send(const char* method, const std::string& target, const std::string* jsonBody);

    // The path templates, one per endpoint, in the order of the calls above.
    const std::string getNodeStatusPath_ = "/status";
    const std::string getControllerStatusPath_ = "/controller";
    const std::string joinNetworkPath_ = "/network/{network_id}";
    const std::string networkStatusPath_ = "/network/{network_id}";
    const std::string listNetworksPath_ = "/network";
    const std::string leaveNetworkPath_ = "/network/{network_id}";
    const std::string generateNetworkPath_ = "/controller/network";
    const std::string listNetworkMemberIDsPath_ = "/controller/network/{network_id}/member";
    const std::string createUpdateNetworkMemberPath_ = "/controller/network/{network_id}/member/{node_id}";
    const std::string getNetworkMemberByIDPath_ = "/controller/network/{network_id}/member/{node_id}";
    const std::string deleteNetworkPath_ = "/controller/network/{network_id}";
    const std::string listPeersPath_ = "/peer";

    int port_;
    std::chrono::milliseconds connectTimeout_;
    std::chrono::milliseconds readTimeout_;
};

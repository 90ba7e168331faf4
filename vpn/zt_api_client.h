#pragma once
// Typed client of the local service's HTTP/JSON API: one call per endpoint, each a request through
// the request executor (a new connection, bounded by the deadline and the body cap), each carrying
// "X-ZT1-Auth" with the token the client was given (sent even when empty). The calls compose
// requests and classify what came back (vpn/zt_outcome.h); they never read the body.
// Thread: used by one thread at a time (the session worker); holds no connection between calls.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/http_request_executor.h"
#include "vpn/network_status_dto.h"
#include "vpn/zt_outcome.h"

struct ZTApiResponse
{
    ZtOutcome outcome; // what the status (or the failure below HTTP) says; the body is not judged
    std::string body; // raw body of the answer, unread
};

class ZTApiClient
{
public:
    ZTApiClient(std::shared_ptr<HttpRequestExecutor> executor, std::string authToken,
                std::chrono::milliseconds deadline = HttpRequest::kDefaultDeadline);
    ~ZTApiClient();
    ZTApiClient(const ZTApiClient&) = delete;
    ZTApiClient& operator=(const ZTApiClient&) = delete;

    // Calls made from now on end by `end` at the latest, even when that is sooner than their own
    // deadline; a call that would start at or after it fails at once (ZtFailure::kNoAnswer) and
    // sends nothing. Nullopt lifts the limit.
    void LimitCallsUntil(std::optional<std::chrono::steady_clock::time_point> end);

    // Asked while each call runs (from another thread) and before it is sent: true gives the call up
    // (ZtFailure::kCancelled). Empty: calls run to their end or deadline.
    void SetCancelCheck(std::function<bool()> cancelled);

    // Path variables must be 16 hexadecimal digits (network_id) or 10 (node_id); any other text is
    // refused with ZtFailure::kBadNetworkId before a request is composed. A 401 to an empty token
    // is ZtFailure::kTokenUnreadable: no token was read, so none can be wrong.
    ZTApiResponse getNodeStatus();
    ZTApiResponse getControllerStatus();
    ZTApiResponse joinNetwork(const std::string& networkId, const JoinNetworkRequestDto& body);
    ZTApiResponse networkStatus(const std::string& networkId);
    ZTApiResponse listNetworks();
    ZTApiResponse leaveNetwork(const std::string& networkId);
    // Reads of the controller and the peers: declared for diagnosis of the service, not used by the
    // program's operations.
    ZTApiResponse listNetworkMemberIDs(const std::string& networkId);
    ZTApiResponse getNetworkMemberByID(const std::string& networkId, const std::string& nodeId);
    ZTApiResponse listPeers();

    static bool IsNetworkId(const std::string& text);

private:
    ZTApiResponse Send(HttpMethod method, const std::string& target, const std::string* jsonBody);

    // The path templates, one per endpoint, in the order of the calls above.
    const std::string getNodeStatusPath_ = "/status";
    const std::string getControllerStatusPath_ = "/controller";
    const std::string joinNetworkPath_ = "/network/{network_id}";
    const std::string networkStatusPath_ = "/network/{network_id}";
    const std::string listNetworksPath_ = "/network";
    const std::string leaveNetworkPath_ = "/network/{network_id}";
    const std::string listNetworkMemberIDsPath_ = "/controller/network/{network_id}/member";
    const std::string getNetworkMemberByIDPath_ = "/controller/network/{network_id}/member/{node_id}";
    const std::string listPeersPath_ = "/peer";

    std::shared_ptr<HttpRequestExecutor> executor_;
    std::string authToken_;
    std::chrono::milliseconds deadline_;
    std::optional<std::chrono::steady_clock::time_point> limit_;
    std::function<bool()> cancelled_;
};

#include "vpn/zt_api_client.h"

#include "vpn/dto_json.h"

namespace {

bool IsHexText(const std::string& text, size_t length)
{
    if (text.size() != length)
        return false;
    for (char c : text) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

std::string Fill(std::string path, const std::string& name, const std::string& value)
{
    const std::string placeholder = "{" + name + "}";
    size_t at = path.find(placeholder);
    if (at != std::string::npos)
        path.replace(at, placeholder.size(), value);
    return path;
}

ZTApiResponse Refused(ZtFailure failure, std::string reason)
{
    return ZTApiResponse {ZtOutcome::Failed(failure, {}, std::move(reason)), {}};
}

} // namespace

ZTApiClient::ZTApiClient(std::shared_ptr<HttpRequestExecutor> executor, std::string authToken,
                         std::chrono::milliseconds deadline)
    : executor_(std::move(executor))
    , authToken_(std::move(authToken))
    , deadline_(deadline)
{
}

ZTApiClient::~ZTApiClient() = default;

void ZTApiClient::LimitCallsUntil(std::optional<std::chrono::steady_clock::time_point> end)
{
    limit_ = end;
}

void ZTApiClient::SetCancelCheck(std::function<bool()> cancelled)
{
    cancelled_ = std::move(cancelled);
}

bool ZTApiClient::IsNetworkId(const std::string& text)
{
    return IsHexText(text, 16);
}

ZTApiResponse ZTApiClient::Send(HttpMethod method, const std::string& target, const std::string* jsonBody)
{
    HttpRequest request;
    request.method = method;
    request.path = target;
    request.headers.push_back({"X-ZT1-Auth", authToken_});
    if (jsonBody != nullptr) {
        request.body = *jsonBody;
        request.contentType = "application/json";
    }
    request.deadline = deadline_;
    request.cancelled = cancelled_;
    if (limit_) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(*limit_ - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero())
            return Refused(ZtFailure::kNoAnswer, "the time for these calls has run out; nothing was sent");
        request.deadline = std::min(request.deadline, left);
    }
    HttpResponse response = executor_->Execute(request);
    ZtOutcome outcome = OutcomeOfResponse(response, !authToken_.empty());
    return ZTApiResponse {std::move(outcome), std::move(response.body)};
}

ZTApiResponse ZTApiClient::getNodeStatus()
{
    return Send(HttpMethod::kGet, getNodeStatusPath_, nullptr);
}

ZTApiResponse ZTApiClient::getControllerStatus()
{
    return Send(HttpMethod::kGet, getControllerStatusPath_, nullptr);
}

ZTApiResponse ZTApiClient::joinNetwork(const std::string& networkId, const JoinNetworkRequestDto& body)
{
    if (!IsNetworkId(networkId))
        return Refused(ZtFailure::kBadNetworkId, "not 16 hexadecimal digits");
    const std::string json = EncodeJoinNetworkRequest(body);
    return Send(HttpMethod::kPost, Fill(joinNetworkPath_, "network_id", networkId), &json);
}

ZTApiResponse ZTApiClient::networkStatus(const std::string& networkId)
{
    if (!IsNetworkId(networkId))
        return Refused(ZtFailure::kBadNetworkId, "not 16 hexadecimal digits");
    return Send(HttpMethod::kGet, Fill(networkStatusPath_, "network_id", networkId), nullptr);
}

ZTApiResponse ZTApiClient::listNetworks()
{
    return Send(HttpMethod::kGet, listNetworksPath_, nullptr);
}

ZTApiResponse ZTApiClient::leaveNetwork(const std::string& networkId)
{
    if (!IsNetworkId(networkId))
        return Refused(ZtFailure::kBadNetworkId, "not 16 hexadecimal digits");
    return Send(HttpMethod::kDelete, Fill(leaveNetworkPath_, "network_id", networkId), nullptr);
}

ZTApiResponse ZTApiClient::listNetworkMemberIDs(const std::string& networkId)
{
    if (!IsNetworkId(networkId))
        return Refused(ZtFailure::kBadNetworkId, "not 16 hexadecimal digits");
    return Send(HttpMethod::kGet, Fill(listNetworkMemberIDsPath_, "network_id", networkId), nullptr);
}

ZTApiResponse ZTApiClient::getNetworkMemberByID(const std::string& networkId, const std::string& nodeId)
{
    if (!IsNetworkId(networkId) || !IsHexText(nodeId, 10))
        return Refused(ZtFailure::kBadNetworkId, "not 16 (network) or 10 (node) hexadecimal digits");
    return Send(HttpMethod::kGet, Fill(Fill(getNetworkMemberByIDPath_, "network_id", networkId), "node_id", nodeId),
                nullptr);
}

ZTApiResponse ZTApiClient::listPeers()
{
    return Send(HttpMethod::kGet, listPeersPath_, nullptr);
}

#include "vpn/zt_api_client.h"

#include <httplib.h>

#include "vpn/dto_json.h"
#include "vpn/zt_auth_token.h"
#include "vpn/zt_status_codes.h"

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

ZTApiResponse Failure(int code)
{
    return ZTApiResponse {code, {}};
}

} // namespace

ZTApiClient::ZTApiClient(int port, std::chrono::milliseconds connectTimeout, std::chrono::milliseconds readTimeout)
    : port_(port)
    , connectTimeout_(connectTimeout)
    , readTimeout_(readTimeout)
{
}

ZTApiClient::~ZTApiClient() = default;

bool ZTApiClient::IsNetworkId(const std::string& text)
{
    return IsHexText(text, 16);
}

ZTApiResponse ZTApiClient::send(const char* method, const std::string& target, const std::string* jsonBody)
{
    const auto started = std::chrono::steady_clock::now();
    try {
        // A new client per call: no connection outlives the call.
        httplib::Client client("127.0.0.1", port_);
        client.set_keep_alive(false);
        client.set_connection_timeout(connectTimeout_);
        client.set_read_timeout(readTimeout_);
        client.set_write_timeout(readTimeout_);
        const httplib::Headers headers = {{"X-ZT1-Auth", GetZtAuthToken()}};
        httplib::Result result = std::string(method) == "GET" ? client.Get(target, headers)
            : std::string(method) == "POST" ? client.Post(target, headers, *jsonBody, "application/json")
                                            : client.Delete(target, headers);
        if (result)
            return ZTApiResponse {result->status, result->body};
        switch (result.error()) {
        case httplib::Error::Connection:
            return Failure(kZtStatusNoService);
        case httplib::Error::ConnectionTimeout:
            return Failure(kZtStatusConnectTimeout);
        case httplib::Error::Read: {
            // The library reports a read that timed out like any other failed read; tell them apart by time.
            auto elapsed = std::chrono::steady_clock::now() - started;
            return Failure(elapsed >= readTimeout_ * 9 / 10 ? kZtStatusReadTimeout : kZtStatusConnectionLost);
        }
        case httplib::Error::Write:
            return Failure(kZtStatusConnectionLost);
        default:
            return Failure(kZtStatusRequestFailed);
        }
    } catch (...) {
        return Failure(kZtStatusRequestFailed);
    }
}

ZTApiResponse ZTApiClient::getNodeStatus()
{
    return send("GET", getNodeStatusPath_, nullptr);
}

ZTApiResponse ZTApiClient::getControllerStatus()
{
    return send("GET", getControllerStatusPath_, nullptr);
}

ZTApiResponse ZTApiClient::joinNetwork(const std::string& networkId, const JoinNetworkRequestDto& body)
{
    if (!IsNetworkId(networkId))
        return Failure(kZtStatusBadNetworkId);
    const std::string json = EncodeJoinNetworkRequest(body);
    return send("POST", Fill(joinNetworkPath_, "network_id", networkId), &json);
}

ZTApiResponse ZTApiClient::networkStatus(const std::string& networkId)
{
    if (!IsNetworkId(networkId))
        return Failure(kZtStatusBadNetworkId);
    return send("GET", Fill(networkStatusPath_, "network_id", networkId), nullptr);
}

ZTApiResponse ZTApiClient::listNetworks()
{
    return send("GET", listNetworksPath_, nullptr);
}

ZTApiResponse ZTApiClient::leaveNetwork(const std::string& networkId)
{
    if (!IsNetworkId(networkId))
        return Failure(kZtStatusBadNetworkId);
    return send("DELETE", Fill(leaveNetworkPath_, "network_id", networkId), nullptr);
}

ZTApiResponse ZTApiClient::generateNetwork()
{
    (void)generateNetworkPath_;
    return Failure(kZtStatusNotImplemented);
}

ZTApiResponse ZTApiClient::listNetworkMemberIDs(const std::string& networkId)
{
    if (!IsNetworkId(networkId))
        return Failure(kZtStatusBadNetworkId);
    return send("GET", Fill(listNetworkMemberIDsPath_, "network_id", networkId), nullptr);
}

ZTApiResponse ZTApiClient::createUpdateNetworkMember(const std::string&, const std::string&)
{
    (void)createUpdateNetworkMemberPath_;
    return Failure(kZtStatusNotImplemented);
}

ZTApiResponse ZTApiClient::getNetworkMemberByID(const std::string& networkId, const std::string& nodeId)
{
    if (!IsNetworkId(networkId) || !IsHexText(nodeId, 10))
        return Failure(kZtStatusBadNetworkId);
    return send("GET", Fill(Fill(getNetworkMemberByIDPath_, "network_id", networkId), "node_id", nodeId), nullptr);
}

ZTApiResponse ZTApiClient::deleteNetwork(const std::string&)
{
    (void)deleteNetworkPath_;
    return Failure(kZtStatusNotImplemented);
}

ZTApiResponse ZTApiClient::listPeers()
{
    return send("GET", listPeersPath_, nullptr);
}

#include "vpn/zt_network_manager.h"

#include <cstdio>
#include <cstdlib>

#include "platform/http_request_executor.h"
#include "platform/regular_file.h"
#include "platform/service_home.h"
#include "vpn/dto_json.h"
#include "vpn/service_file_text.h"
#include "vpn/zt_api_client.h"

namespace {

// False when the file cannot be opened; a blank file gives an empty token.
// A token is a few dozen characters, a port file a few: anything far larger is not theirs.
constexpr size_t kMaxTokenFileBytes = 64 * 1024;
constexpr size_t kMaxPortFileBytes = 64;

// The first whitespace-delimited word; false when the file cannot be read (a FIFO or folder in its
// place is refused unread). A blank file gives an empty token.
bool ReadToken(const std::string& tokenPath, std::string& token)
{
    std::string text;
    if (ReadRegularFile(tokenPath, kMaxTokenFileBytes, text) != FileReadStatus::kRead)
        return false;
    token = TokenFromText(text);
    return true;
}

// The service writes IDs in lower case; one that does not is still the same network.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

constexpr size_t kMaxPlanetBytes = 1024 * 1024;

// The controller address (10 lower-case hex digits) that a planet file's bytes carry; empty when
// they cannot be one.
std::string ControllerOfPlanet(const std::string& planet)
{
    if (planet.size() < 178 + 5)
        return {};
    const auto* controller = reinterpret_cast<const unsigned char*>(planet.data() + 178);
    char formatted[11];
    std::snprintf(formatted, sizeof formatted, "%02x%02x%02x%02x%02x", controller[0], controller[1], controller[2],
                  controller[3], controller[4]);
    return formatted;
}

// A planet is a few kilobytes; a FIFO, device or folder in its place is refused unread.
std::string ReadController(const std::string& planetPath)
{
    std::string planet;
    if (ReadRegularFile(planetPath, kMaxPlanetBytes, planet) != FileReadStatus::kRead)
        return {};
    return ControllerOfPlanet(planet);
}

// The network ID of an eight-digit number under a controller address.
std::string NetworkIdUnder(const std::string& controller, const std::string& networkNumber)
{
    const long number = std::strtol(networkNumber.c_str(), nullptr, 10);
    char formatted[7];
    std::snprintf(formatted, sizeof formatted, "%06lx", static_cast<unsigned long>(number) & 0xFFFFFFul);
    return controller + formatted;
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

std::string ZTNetworkManager::DefaultPortPath()
{
    return ZeroTierServiceFile("zerotier-one.port");
}

ZTNetworkManager::ZTNetworkManager(std::string tokenPath, std::string planetPath, int port,
                                   std::chrono::milliseconds deadline, std::string userTokenPath,
                                   const std::string& portPath)
    : ZTNetworkManager(std::shared_ptr<HttpRequestExecutor>(CreateHttpRequestExecutor(
                           "127.0.0.1", port == kPortFromFile ? ServicePort(portPath) : port)),
                       std::move(tokenPath), std::move(planetPath), deadline, std::move(userTokenPath))
{
    serviceAddress_ = "127.0.0.1:" + std::to_string(port == kPortFromFile ? ServicePort(portPath) : port);
}

ZTNetworkManager::ZTNetworkManager(std::shared_ptr<HttpRequestExecutor> executor, std::string tokenPath,
                                   std::string planetPath, std::chrono::milliseconds deadline,
                                   std::string userTokenPath)
    : tokenPath_(std::move(tokenPath))
    , userTokenPath_(std::move(userTokenPath))
    , planetPath_(std::move(planetPath))
{
    tokenRead_ = ReadToken(tokenPath_, authToken) && !authToken.empty();
    if (!tokenRead_ && !userTokenPath_.empty()) {
        authToken.clear();
        tokenRead_ = ReadToken(userTokenPath_, authToken) && !authToken.empty();
    }
    apiClient = std::make_shared<ZTApiClient>(std::move(executor), authToken, deadline);
}

ZTNetworkManager::~ZTNetworkManager()
{
    apiClient.reset();
    authToken.clear();
}

void ZTNetworkManager::SetCancelCheck(std::function<bool()> cancelled)
{
    apiClient->SetCancelCheck(std::move(cancelled));
}

ZtOutcome ZTNetworkManager::Took(const ZTApiResponse& response) const
{
    ZtOutcome outcome = response.outcome;
    if (outcome.failure == ZtFailure::kNoService || outcome.failure == ZtFailure::kConnectTimeout) {
        outcome.subject = serviceAddress_;
    } else if (outcome.failure == ZtFailure::kTokenUnreadable) {
        outcome.subject = tokenPath_ + (userTokenPath_.empty() ? std::string() : ", " + userTokenPath_);
        outcome.reason = "no token could be read from " + tokenPath_
            + (userTokenPath_.empty() ? std::string() : " or " + userTokenPath_);
    }
    return outcome;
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

ZtOutcome ZTNetworkManager::NetworkIdFor(const std::string& networkIdOrNumber, std::string& networkId)
{
    if (networkIdOrNumber.size() == 16) { // an ID; the client refuses one that is not hexadecimal
        networkId = networkIdOrNumber;
        return ZtOutcome::Success();
    }
    if (!IsNetworkNumber(networkIdOrNumber)) {
        // Appended, not "\"" + ...: GCC 12 at -O3 warns (-Wrestrict, wrongly) on a literal + a temporary.
        std::string quoted = std::string("\"").append(networkIdOrNumber, 0, 40).append("\"");
        return ZtOutcome::Failed(ZtFailure::kBadNetworkNumber, quoted, quoted);
    }
    const std::string& controller = PlanetController();
    networkId = controller.empty() ? std::string() : NetworkIdUnder(controller, networkIdOrNumber);
    if (networkId.empty())
        return ZtOutcome::Failed(ZtFailure::kNoPlanet, planetPath_, "no usable planet file at " + planetPath_);
    return ZtOutcome::Success();
}

ZtOutcome ZTNetworkManager::getNodeStatus(NodeStatusDto& record)
{
    ZTApiResponse response = apiClient->getNodeStatus();
    if (ZtOutcome outcome = Took(response); !outcome.Ok())
        return outcome;
    NodeStatusDto decoded;
    if (!DecodeNodeStatus(response.body, decoded))
        return ZtOutcome::Failed(ZtFailure::kBadAnswer, {}, "the node status is not the expected JSON object");
    // A node status without the node's address is no answer of the service's (an empty object).
    if (!decoded.address || decoded.address->empty())
        return ZtOutcome::Failed(ZtFailure::kBadAnswer, {}, "the node status holds no node address");
    record = std::move(decoded); // every field the record declares, the clock too
    return ZtOutcome::Success();
}

ZtOutcome ZTNetworkManager::listNetworks(std::vector<NetworkStatusDto>& networks)
{
    ZTApiResponse response = apiClient->listNetworks();
    if (ZtOutcome outcome = Took(response); !outcome.Ok())
        return outcome;
    std::vector<NetworkStatusDto> decoded;
    if (!DecodeNetworkList(response.body, decoded))
        return ZtOutcome::Failed(ZtFailure::kBadAnswer, {}, "the list of networks is not the expected JSON array");
    networks.insert(networks.end(), decoded.begin(), decoded.end());
    return ZtOutcome::Success();
}

ZtOutcome ZTNetworkManager::NetworkRecordOf(const ZTApiResponse& response, const std::string& networkId,
                                            NetworkStatusDto& record)
{
    if (ZtOutcome outcome = Took(response); !outcome.Ok())
        return outcome;
    NetworkStatusDto decoded;
    if (!DecodeNetworkStatus(response.body, decoded))
        return ZtOutcome::Failed(ZtFailure::kBadAnswer, {}, "the network's record is not the expected JSON object");
    // The answer must be the record of the network asked for, not of another (or of none).
    if (!decoded.id || Lower(*decoded.id) != Lower(networkId))
        return ZtOutcome::Failed(ZtFailure::kBadAnswer, {},
                                 "the answer is not the record of network " + Lower(networkId));
    record = std::move(decoded);
    return ZtOutcome::Success();
}

ZtOutcome ZTNetworkManager::joinNetwork(const std::string& networkIdOrNumber)
{
    JoinNetworkRequestDto request;
    request.allowDNS = false;
    request.allowDefault = false;
    request.allowManaged = true;
    request.allowGlobal = false;
    std::string networkId;
    if (ZtOutcome refusal = NetworkIdFor(networkIdOrNumber, networkId); !refusal.Ok())
        return refusal;
    NetworkStatusDto joined;
    return NetworkRecordOf(apiClient->joinNetwork(networkId, request), networkId, joined);
}

ZtOutcome ZTNetworkManager::networkStatus(const std::string& networkIdOrNumber, NetworkStatusDto& record)
{
    std::string networkId;
    if (ZtOutcome refusal = NetworkIdFor(networkIdOrNumber, networkId); !refusal.Ok())
        return refusal;
    return NetworkRecordOf(apiClient->networkStatus(networkId), networkId, record);
}

ZtOutcome ZTNetworkManager::leaveNetwork(const std::string& networkId)
{
    ZTApiResponse response = apiClient->leaveNetwork(networkId);
    if (ZtOutcome outcome = Took(response); !outcome.Ok())
        return outcome;
    LeaveNetworkResultDto result;
    if (!DecodeLeaveNetworkResult(response.body, result))
        return ZtOutcome::Failed(ZtFailure::kBadAnswer, {}, "the answer to leaving is not the expected JSON object");
    // The service answers {"result":true}; for a network it had not joined, {}.
    if (result.result == false)
        return ZtOutcome::Failed(ZtFailure::kRefusedInAnswer, Lower(networkId),
                                 "the service did not leave " + Lower(networkId));
    return ZtOutcome::Success();
}

ZtOutcome ZTNetworkManager::LeaveDiagnosisNetworks(std::chrono::milliseconds budget,
                                                   const std::function<bool()>& keepGoing,
                                                   std::vector<std::string>* left)
{
    const std::string controller = PlanetController();
    if (controller.empty())
        return ZtOutcome::Failed(ZtFailure::kNoPlanet, planetPath_, "no usable planet file at " + planetPath_);
    apiClient->LimitCallsUntil(std::chrono::steady_clock::now() + budget);
    std::vector<NetworkStatusDto> networks;
    ZtOutcome result = listNetworks(networks);
    for (const NetworkStatusDto& network : networks) {
        // An entry whose other fields are strange is still a network to leave; one without a
        // usable ID cannot be named to the service.
        if (!network.id || !ZTApiClient::IsNetworkId(*network.id)
            || Lower(network.id->substr(0, controller.size())) != controller)
            continue;
        if (keepGoing && !keepGoing())
            break;
        ZtOutcome outcome = leaveNetwork(*network.id);
        if (outcome.Ok() && left != nullptr)
            left->push_back(*network.id);
        if (!outcome.Ok() && result.Ok())
            result = std::move(outcome);
    }
    apiClient->LimitCallsUntil(std::nullopt);
    return result;
}
std::string ZTNetworkManager::ControllerAddress(const std::string& planetPath)
{
    // The ID of network 0 carries the controller part; the planet is read the one way.
    const std::string networkId = expandNetworkId("00000000", planetPath);
    return networkId.empty() ? std::string() : networkId.substr(0, 10);
}

int ZTNetworkManager::ServicePort(const std::string& portPath)
{
    std::string text;
    if (ReadRegularFile(portPath, kMaxPortFileBytes, text) != FileReadStatus::kRead)
        return kDefaultPort;
    return PortFromText(text, kDefaultPort);
}

std::string ZTNetworkManager::DefaultUserTokenPath()
{
    const char* home = std::getenv("HOME");
    return home != nullptr && *home != '\0' ? std::string(home) + "/.zeroTierOneAuthToken" : std::string();
}

std::string ZTNetworkManager::expandNetworkId(const std::string& networkNumber, const std::string& planetPath)
{
    if (networkNumber.size() != 8)
        return networkNumber;
    // Eight digits only: a sign, blanks or letters would name another network than the one typed.
    if (!IsNetworkNumber(networkNumber))
        return {};
    const std::string controller = ReadController(planetPath);
    return controller.empty() ? std::string() : NetworkIdUnder(controller, networkNumber);
}

const std::string& ZTNetworkManager::PlanetController()
{
    // The file is read again only when it changed since the last read (the service rewrites it, or
    // it is gone): one look at its attributes per call in place of opening and reading it. The
    // version is taken before the read, so that a change while it is read is read next time.
    FileVersion version;
    if (!RegularFileVersion(planetPath_, version)) {
        planetController_.clear();
        planetRead_ = false;
        return planetController_;
    }
    if (!planetRead_ || version != planetVersion_) {
        planetController_ = ReadController(planetPath_);
        planetVersion_ = version;
        planetRead_ = true;
    }
    return planetController_;
}

#pragma once
// Network operations on the local ZeroTier One service. Every operation is synchronous and
// returns its outcome (vpn/zt_outcome.h): success, or the kind of failure with the service's HTTP
// status where it answered and what the failure names. Used from one thread (the session worker).

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/regular_file.h"
#include "vpn/network_status_dto.h"
#include "vpn/zt_outcome.h"

class HttpRequestExecutor;
class ZTApiClient;
struct ZTApiResponse;

class ZTNetworkManager
{
public:
    // The service's token and planet files in the folder where the platform's service keeps them.
    static std::string DefaultTokenPath();
    static std::string DefaultPlanetPath();
    // The service writes the port it listens on there too, when it is not the usual one.
    static std::string DefaultPortPath();
    static constexpr int kDefaultPort = 9993;
    // As a port: take it from the port file (kDefaultPort when there is none).
    static constexpr int kPortFromFile = 0;
    static constexpr std::chrono::milliseconds kDefaultDeadline {2000};

    // Reads the token (first whitespace-delimited word) from tokenPath or, when no token can be read
    // there (the service's file is readable by root only), from userTokenPath, the user's own copy
    // that the service's command-line client reads too. Creates the client with it. Never fails.
    // Each call ends within the deadline, whatever the service does.
    explicit ZTNetworkManager(std::string tokenPath = DefaultTokenPath(), std::string planetPath = DefaultPlanetPath(),
                              int port = kPortFromFile, std::chrono::milliseconds deadline = kDefaultDeadline,
                              std::string userTokenPath = DefaultUserTokenPath(),
                              const std::string& portPath = DefaultPortPath());
    // The same over a given request executor (tests).
    ZTNetworkManager(std::shared_ptr<HttpRequestExecutor> executor, std::string tokenPath, std::string planetPath,
                     std::chrono::milliseconds deadline = kDefaultDeadline, std::string userTokenPath = {});
    ~ZTNetworkManager();
    ZTNetworkManager(const ZTNetworkManager&) = delete;
    ZTNetworkManager& operator=(const ZTNetworkManager&) = delete;

    // Only a 200 whose body decodes to the expected record is success; a 200 with any other body
    // is ZtFailure::kBadAnswer. On success the record's fields are assigned from the answer (a
    // missing key, or one of the wrong type, empties its field); on failure the record keeps its
    // values.
    // The node status must hold the node's address.
    ZtOutcome getNodeStatus(NodeStatusDto& record);
    // On success appends one record per joined network behind those already in the sequence.
    ZtOutcome listNetworks(std::vector<NetworkStatusDto>& networks);
    // Takes a network ID (16 characters, sent as it is) or a network number, which must be exactly
    // eight decimal digits (else kBadNetworkNumber) and is expanded first (kNoPlanet when there is
    // no usable planet file). Nothing is sent when the text is refused. The answer to both must be
    // the record of the network asked for (its `id`, in either case).
    ZtOutcome joinNetwork(const std::string& networkIdOrNumber);
    ZtOutcome networkStatus(const std::string& networkIdOrNumber, NetworkStatusDto& record);
    // The ID is used unexpanded; one that is not 16 hexadecimal digits is refused (kBadNetworkId)
    // and nothing is sent. An answer whose `result` is false is kRefusedInAnswer: the network stays
    // joined.
    ZtOutcome leaveNetwork(const std::string& networkId);

    // Leaves the networks of the diagnosis controller that the service lists: those whose ID begins
    // with the controller address of the planet file. Networks of other controllers stay joined
    // (they belong to the user or other programs); an entry is left whatever its other fields hold,
    // and skipped only without an ID of 16 hexadecimal digits. All calls together end within
    // budget; keepGoing (when given) is asked before each leave. Success when every such network
    // listed was left, else the first failure; left receives the IDs left. Without a usable planet
    // file nothing is left (kNoPlanet).
    ZtOutcome LeaveDiagnosisNetworks(std::chrono::milliseconds budget, const std::function<bool()>& keepGoing = {},
                                     std::vector<std::string>* left = nullptr);

    // Network number (8 decimal digits) to network ID (16 lower-case hex digits) with the controller
    // address from the planet file; empty when it cannot be formed (also for eight characters that
    // are not all digits). Any text that is not eight characters long comes back unchanged.
    static std::string expandNetworkId(const std::string& networkNumber,
                                       const std::string& planetPath = DefaultPlanetPath());

    // The controller address (10 lower-case hex digits) of the planet file; empty when unusable.
    static std::string ControllerAddress(const std::string& planetPath = DefaultPlanetPath());
    // The port of the service's port file (a decimal number alone on its line), else kDefaultPort.
    static int ServicePort(const std::string& portPath = DefaultPortPath());
    // ~/.zeroTierOneAuthToken, or empty without a home folder.
    static std::string DefaultUserTokenPath();

    // Exactly eight ASCII decimal digits: the form in which people enter a network.
    static bool IsNetworkNumber(const std::string& text);

    // Asked while each call runs and before it is sent; true gives the call up with kCancelled
    // (the session worker: its window is closing). Empty: no check.
    void SetCancelCheck(std::function<bool()> cancelled);

private:
    // The outcome of a call as the client classified it, with what this manager knows added: the
    // service's address to a failed connection, the token files tried to an unreadable token.
    ZtOutcome Took(const ZTApiResponse& response) const;
    // The outcome of a join or status call, with its body decoded into record on success: the
    // record of networkId, else kBadAnswer.
    ZtOutcome NetworkRecordOf(const ZTApiResponse& response, const std::string& networkId, NetworkStatusDto& record);
    // The network ID for a caller's text; when there is none, the refusal.
    ZtOutcome NetworkIdFor(const std::string& networkIdOrNumber, std::string& networkId);

    std::string authToken;
    std::string tokenPath_;
    std::string userTokenPath_;
    bool tokenRead_ = false;
    // The planet's controller address as last read (empty: no usable planet), and the version of
    // the file it was read from.
    const std::string& PlanetController();

    std::string planetPath_;
    std::string planetController_;
    FileVersion planetVersion_;
    bool planetRead_ = false;
    std::shared_ptr<ZTApiClient> apiClient;
    std::string serviceAddress_; // "127.0.0.1:port"; empty over an executor given by a test
};

#pragma once
// The scenario that drives zt-standin (format in sim/zt/README.md): the node, the networks the
// controller knows, and the faults to play per call.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ScenarioNetwork
{
    std::string number; // eight digits, expanded with the controller address; or empty
    std::string id; // 16 lower-case hex digits (formed from number when given)
    std::string name = "diag-net";
    int requestingPolls = 1; // GETs answering REQUESTING_CONFIGURATION after a join
    int deniedPolls = 0; // then GETs answering ACCESS_DENIED
    std::string status = "OK"; // the status it settles on
    std::vector<std::string> assignedAddresses = {"10.147.17.5/24"};
    std::string type = "PRIVATE";
    bool joinedAtStart = false; // joined elsewhere before the stand-in started
    std::string device; // the portDeviceName given at the join; empty: one derived from the ID, such as zt2gv3oor6
    // Progress driven by time, as the real service's (any of the keys below in the scenario):
    bool timed = false;
    int requestingMs = 2000; // REQUESTING_CONFIGURATION for this long after a join
    bool authorised = false; // a member authorised beforehand goes to its status after requestingMs
    int deniedMs = -1; // then ACCESS_DENIED for this long; -1: until a control call authorises it
    int okAfterAuthoriseMs = 2000; // the status this long after the authorisation
    int deauthorisedOkMs = 30000; // de-authorised while OK: still OK this long, then ACCESS_DENIED
};

struct ScenarioFault
{
    std::string method = "*"; // GET, POST, DELETE or *
    std::string path = "*"; // exact path, "*" for every path, or a prefix ending in "*"
    int skip = 0; // matching requests that pass untouched first
    int count = -1; // how many matching requests get the fault; -1 every one
    std::optional<int> status; // answer this status
    std::optional<std::string> body; // with this raw body (default "{}")
    std::optional<std::string> location; // with this Location header (a redirect)
    int delayMs = 0; // wait before answering (or before the fault)
    bool hang = false; // never answer (until the stand-in stops, at most 120 s)
    bool close = false; // close the connection without an answer
    bool notHttp = false; // answer with bytes that are not HTTP, then close
    bool nonJson = false; // status 200 with a body that is not JSON
    bool jsonNull = false; // status 200 with the body "null"
    // Hostile answers, written raw on the connection (then it is reset):
    bool dripHeaders = false; // a status line, then a header one byte every dripMs, never ending
    bool dripBody = false; // headers announcing a body, then one byte every dripMs
    int dripMs = 500;
    bool endlessChunked = false; // a chunked body of 64 KiB chunks that never ends
    uint64_t hugeBody = 0; // a body of this many bytes with its Content-Length
    uint64_t hugeBodyUnannounced = 0; // the same without a length, ended by closing
    uint64_t longStatusLine = 0; // "HTTP/1.1 200 " and this many bytes of reason, then a small answer
    bool endlessHeaders = false; // a status line, then "a: b" header lines without end
    bool endlessHeaderLine = false; // a status line, then one header line that never ends
    std::optional<std::string> raw; // these bytes as the whole answer, then the connection closed
    bool badRecord = false; // GET /network: the real list with one undecodable record first
    int seen = 0; // matching requests so far (state)
};

struct Scenario
{
    std::string nodeAddress = "4f2a91c3d7";
    bool online = true;
    std::string version = "1.10.6";
    uint64_t clock = 0; // a fixed clock for the node status; 0: the real time in milliseconds
    std::string unknownNetworkStatus = "NOT_FOUND"; // a joined network the scenario does not name
    int unknownRequestingPolls = 1;
    std::optional<int> unknownRequestingMs; // a time instead of polls for an unknown network
    int onlineAfterMs = 0; // the node answers online false for this long after the start
    bool keepNetworks = true; // joined networks kept in the home's networks.d/ across a restart
    std::vector<ScenarioNetwork> networks;
    std::vector<ScenarioFault> faults;
};

// Reads the scenario file (JSON); false with a message on a bad file. Network numbers are
// expanded with controllerHex (10 hex digits).
bool LoadScenario(const std::string& path, const std::string& controllerHex, Scenario& scenario, std::string& error);
bool IsNetworkIdText(const std::string& text);

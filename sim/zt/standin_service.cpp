/*
 * Builds the JSON answers of a simulated ZeroTier node from a scenario and two maps keyed by
 * network ID: the joined networks and this node's memberships. A join stores a copy of the
 * network's scenario settings, and later answers work out the status afresh from that record, by
 * counting polls or by elapsed time. Memberships live apart from the joined records, so a
 * controller call can come before a join and outlasts a leave. The public calls take the mutex and
 * the private helpers rely on it being held; the constructor needs no lock. Joined IDs are
 * mirrored as files in the home folder, which a later start reads back.
 */
#include "sim/zt/standin_service.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

std::chrono::milliseconds Ms(int ms)
{
    return std::chrono::milliseconds(ms);
}

// The route the controller gives for an assigned address: its network (10.147.17.0/24 for
// 10.147.17.5/24); other texts are taken as they are.
std::string NetworkRouteOf(const std::string& cidr)
{
    size_t slash = cidr.find('/');
    in_addr address {};
    // An IPv6 address fails inet_pton with AF_INET and so comes back unchanged, as does a text
    // without a slash.
    if (slash == std::string::npos || inet_pton(AF_INET, cidr.substr(0, slash).c_str(), &address) != 1)
        return cidr;
    int prefix = static_cast<int>(std::strtol(cidr.c_str() + slash + 1, nullptr, 10));
    if (prefix < 0 || prefix > 32)
        return cidr;
    uint32_t mask = prefix == 0 ? 0 : ~uint32_t {0} << (32 - prefix);
    // The mask is in host byte order and s_addr in network order, hence the conversion both ways.
    address.s_addr = htonl(ntohl(address.s_addr) & mask);
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &address, text, sizeof text);
    return std::string(text) + cidr.substr(slash);
}

// One generator for the whole process, seeded at first use. Drawing from it changes its state
// without a lock; NewJoined, its one caller, runs in the constructor or under mutex_.
std::mt19937_64& Random()
{
    static std::mt19937_64 random {std::random_device {}()};
    return random;
}

} // namespace

// RestoreKept and NewJoined read the members set in the initialiser list, so they can run only in
// the body.
StandinService::StandinService(Scenario scenario, std::string controllerHex, uint64_t planetWorldId, int port,
                               std::string home)
    : scenario_(std::move(scenario))
    , controllerHex_(std::move(controllerHex))
    , planetWorldId_(planetWorldId)
    , port_(port)
    , home_(std::move(home))
    , startedAt_(Clock::now())
{
    // A home where networks were kept has the networks joined there, as the service restarted:
    // the scenario's "joined" marks describe the first start only (a network left since stays left).
    if (RestoreKept())
        return;
    for (const ScenarioNetwork& network : scenario_.networks) {
        if (network.joinedAtStart) {
            Joined joined = NewJoined(network.id);
            // With this sum CurrentStatus passes both poll stages and gives the configured status
            // at the first GET.
            joined.polls = network.requestingPolls + network.deniedPolls; // already settled
            // The timed counterpart: an hour back lies well past the default requestingMs of 2000.
            joined.joinedAt = startedAt_ - std::chrono::hours(1);
            // No authorisedAt is set, so the okAfterAuthoriseMs wait does not apply.
            MemberFor(network).authorised = true;
            joined_[network.id] = joined;
            // This also creates networks.d, so the next start with this home takes the restore
            // path above.
            Keep(network.id, true);
        }
    }
}

// Builds the record without storing it or touching the membership; the callers insert it into
// joined_.
StandinService::Joined StandinService::NewJoined(const std::string& id)
{
    Joined joined;
    joined.config = ConfigFor(id);
    joined.joinedAt = Clock::now();
    // A random, locally administered unicast MAC. The device name, such as zt2gv3oor6, follows
    // from the network ID alone, as the service's does: the same network has the same device at
    // every join and in every stand-in.
    std::uniform_int_distribution<int> byte(0, 255);
    char mac[24];
    // The mask clears the two lowest bits of the first byte and the OR sets the local one: 0xff
    // becomes 0xfe. The text is 17 characters plus the terminator.
    std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", (byte(Random()) & 0xfc) | 0x02, byte(Random()),
                  byte(Random()), byte(Random()), byte(Random()), byte(Random()));
    joined.mac = mac;
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a over the ID's text
    for (char c : id) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    // Eight base-36 digits of the hash, lowest first, follow the prefix, giving a ten-character
    // name. A device named in the scenario replaces it.
    joined.device = "zt";
    for (int i = 0; i < 8; ++i, hash /= 36)
        joined.device += "abcdefghijklmnopqrstuvwxyz0123456789"[hash % 36];
    if (!joined.config.device.empty())
        joined.device = joined.config.device;
    return joined;
}

// The scenario's authorised mark counts only when the entry is first made; later calls return the
// stored entry with whatever a control call left in it. The reference stays valid while other
// entries are added, as std::map does not move its nodes.
StandinService::Member& StandinService::MemberFor(const ScenarioNetwork& config)
{
    auto it = members_.find(config.id);
    if (it == members_.end()) {
        Member member;
        member.authorised = config.authorised;
        it = members_.emplace(config.id, member).first;
    }
    return it->second;
}

// The service keeps one file per joined network in networks.d/; only its name matters here.
void StandinService::Keep(const std::string& id, bool joined) const
{
    if (home_.empty() || !scenario_.keepNetworks)
        return;
    // File errors do not fail the join or leave; a network whose file could not be written is just
    // not found at the next start.
    std::error_code ignored;
    fs::create_directories(fs::path(home_) / "networks.d", ignored);
    const fs::path file = fs::path(home_) / "networks.d" / (id + ".conf");
    if (joined)
        std::ofstream(file) << "nwid=" << id << "\n";
    else
        fs::remove(file, ignored);
}

// Networks kept by an earlier run come back at once, settled and authorised, as after a restart
// of the service. False when nothing was kept in this home (no networks.d/ yet): a first start.
bool StandinService::RestoreKept()
{
    if (home_.empty() || !scenario_.keepNetworks)
        return false;
    std::error_code error;
    if (!fs::is_directory(fs::path(home_) / "networks.d", error))
        return false;
    for (const auto& entry : fs::directory_iterator(fs::path(home_) / "networks.d", error)) {
        const std::string name = entry.path().filename().string();
        // 16 digits and the five characters of ".conf" make 21. The length test comes first
        // because substr(16) throws on a shorter name.
        if (name.size() != 21 || name.substr(16) != ".conf" || !IsNetworkIdText(name.substr(0, 16)))
            continue;
        const std::string id = name.substr(0, 16);
        // The device name comes out as before the restart, but the MAC is drawn anew.
        Joined joined = NewJoined(id);
        joined.polls = joined.config.requestingPolls + joined.config.deniedPolls;
        joined.joinedAt = startedAt_ - std::chrono::hours(1);
        // Overrides a scenario mark of false: a kept network comes back as a member.
        MemberFor(joined.config).authorised = true;
        joined_[id] = joined;
    }
    // True even when the folder held no network: all were left, and the scenario's start marks
    // must not bring them back.
    return true;
}

json StandinService::NodeStatus()
{
    std::lock_guard lock(mutex_);
    // Wall-clock time, as the answer carries a date; the progress timers use the steady clock,
    // which a clock change does not disturb.
    uint64_t clock = scenario_.clock != 0
        ? scenario_.clock
        : static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    return json {
        {"address", scenario_.nodeAddress},
        {"clock", clock},
        {"config",
         {{"settings",
           {{"allowTcpFallbackRelay", true},
            {"portMappingEnabled", true},
            {"primaryPort", 9993},
            {"softwareUpdate", "disable"}}}}},
        {"online", scenario_.online && Clock::now() - startedAt_ >= Ms(scenario_.onlineAfterMs)},
        {"planetWorldId", planetWorldId_},
        {"planetWorldTimestamp", 1567191349589ull},
        {"publicIdentity", scenario_.nodeAddress + ":0:" + std::string(128, 'a')},
        {"tcpFallbackActive", false},
        {"version", scenario_.version},
        {"versionBuild", 0},
        {"versionMajor", 1},
        {"versionMinor", 10},
        {"versionRev", 6},
    };
}

// Returns a copy, the first match winning. An ID the scenario does not name gets a made-up entry,
// so a join of it works too: by default one GET answers REQUESTING_CONFIGURATION, then NOT_FOUND.
ScenarioNetwork StandinService::ConfigFor(const std::string& id) const
{
    for (const ScenarioNetwork& network : scenario_.networks)
        if (network.id == id)
            return network;
    ScenarioNetwork unknown;
    unknown.id = id;
    unknown.name = "";
    unknown.requestingPolls = scenario_.unknownRequestingPolls;
    unknown.status = scenario_.unknownNetworkStatus;
    unknown.assignedAddresses.clear();
    // Setting timed makes CurrentStatus ignore the poll counts for this network.
    if (scenario_.unknownRequestingMs) {
        unknown.timed = true;
        unknown.requestingMs = *scenario_.unknownRequestingMs;
    }
    return unknown;
}

// Works out the status from the record and the clock, storing no stage. It is not const because
// MemberFor may add an entry.
std::string StandinService::CurrentStatus(const Joined& network)
{
    const ScenarioNetwork& config = network.config;
    // With requestingPolls 1 and deniedPolls 2, polls 0 is requesting, 1 and 2 are denied, and 3
    // onwards gives the configured status. Membership is not consulted here, so a control call
    // does not change a polled network's status.
    if (!config.timed) {
        if (network.polls < config.requestingPolls)
            return "REQUESTING_CONFIGURATION";
        if (network.polls < config.requestingPolls + config.deniedPolls)
            return "ACCESS_DENIED";
        return config.status;
    }
    const Clock::time_point now = Clock::now();
    const Clock::time_point configured = network.joinedAt + Ms(config.requestingMs);
    if (now < configured)
        return "REQUESTING_CONFIGURATION";
    // A scripted end status such as NOT_FOUND does not depend on membership.
    if (config.status != "OK")
        return config.status;
    const Member& member = MemberFor(config);
    if (member.deauthorisedAt) // still OK for a while, as the real service's peers learn it late
        return member.wasUp && now < *member.deauthorisedAt + Ms(config.deauthorisedOkMs) ? "OK" : "ACCESS_DENIED";
    // With requestingMs 2000 and deniedMs 3000 the network is denied from 2 s to 5 s after the
    // join, then OK, while member.authorised stays false.
    if (!member.authorised) {
        // A scripted administrator: deniedMs, then in. Without it, only a control call lets it in.
        if (config.deniedMs >= 0 && now >= configured + Ms(config.deniedMs))
            return "OK";
        return "ACCESS_DENIED";
    }
    // authorisedAt is set by a control call alone, so a member authorised beforehand goes straight
    // to OK.
    if (member.authorisedAt && now < *member.authorisedAt + Ms(config.okAfterAuthoriseMs))
        return "ACCESS_DENIED";
    return "OK";
}

json StandinService::Authorise(const std::string& id, bool authorised)
{
    std::lock_guard lock(mutex_);
    ScenarioNetwork config = ConfigFor(id);
    Member& member = MemberFor(config);
    auto it = joined_.find(id);
    // Must be read before member is reset below, since CurrentStatus looks at the same entry.
    const bool up = it != joined_.end() && CurrentStatus(it->second) == "OK";
    // Authorising a member again changes nothing, so it does not restart the okAfterAuthoriseMs
    // wait. The test of up in the other branch catches a network let in by deniedMs, whose
    // authorised flag is still false.
    if (authorised && !member.authorised) {
        // A fresh Member drops deauthorisedAt, which CurrentStatus tests before authorised and
        // which would otherwise keep the network denied.
        member = Member();
        member.authorised = true;
        member.authorisedAt = Clock::now();
    } else if (!authorised && (member.authorised || up)) {
        member = Member();
        member.deauthorisedAt = Clock::now();
        member.wasUp = up;
    }
    return json {{"authorized", authorised}, {"id", scenario_.nodeAddress}, {"nwid", id}};
}

json StandinService::NetworkObject(const Joined& network)
{
    // Read once, so that a timer running out midway cannot give an object with mixed fields.
    std::string status = CurrentStatus(network);
    bool up = status == "OK";
    const std::string& id = network.config.id;
    json routes = json::array();
    json addresses = json::array();
    json subscriptions = json::array();
    // Addresses, routes, groups, name and type are filled in only while OK. The solicited-node
    // group takes the last three MAC bytes: 02:11:22:33:44:55 gives 33:33:ff:33:44:55.
    if (up) {
        for (const std::string& address : network.config.assignedAddresses) {
            addresses.push_back(address);
            routes.push_back({{"flags", 0}, {"metric", 0}, {"target", NetworkRouteOf(address)}, {"via", nullptr}});
        }
        // The device's groups as the service reads them: all hosts, all nodes, its solicited node.
        subscriptions = json::array({{{"adi", 0}, {"mac", "01:00:5e:00:00:01"}},
                                     {{"adi", 0}, {"mac", "33:33:00:00:00:01"}},
                                     {{"adi", 0}, {"mac", "33:33:ff:" + network.mac.substr(9)}}});
    }
    return json {
        {"allowDNS", network.allowDNS},
        {"allowDefault", network.allowDefault},
        {"allowGlobal", network.allowGlobal},
        {"allowManaged", network.allowManaged},
        {"assignedAddresses", addresses},
        {"bridge", false},
        {"broadcastEnabled", up},
        {"dhcp", false},
        {"dns", {{"domain", ""}, {"servers", json::array()}}},
        {"id", id},
        {"mac", network.mac},
        {"mtu", 2800},
        {"multicastSubscriptions", subscriptions},
        {"name", up ? network.config.name : ""},
        {"netconfRevision", up ? 3 : 0},
        {"nwid", id},
        {"portDeviceName", network.device},
        {"portError", status == "PORT_ERROR" ? -1 : 0},
        {"routes", routes},
        {"status", status},
        {"type", up ? network.config.type : "PRIVATE"},
    };
}

json StandinService::listNetworks()
{
    std::lock_guard lock(mutex_);
    // Listing does not advance the poll counts. The order is by ID, from the map.
    json list = json::array();
    for (const auto& [id, network] : joined_)
        list.push_back(NetworkObject(network));
    return list;
}

bool StandinService::networkStatus(const std::string& id, json& answer)
{
    std::lock_guard lock(mutex_);
    auto it = joined_.find(id);
    if (it == joined_.end())
        return false;
    // Built before the count goes up, so the first GET after a join sees polls 0.
    answer = NetworkObject(it->second);
    ++it->second.polls;
    return true;
}

json StandinService::Join(const std::string& id, const json& flags)
{
    std::lock_guard lock(mutex_);
    auto it = joined_.find(id);
    // Joining again keeps the record with its progress, MAC and device, and updates just the
    // flags.
    if (it == joined_.end()) {
        it = joined_.emplace(id, NewJoined(id)).first;
        Keep(id, true);
    }
    Joined& network = it->second;
    // A flag that is absent or not a boolean keeps its current value.
    auto flag = [&](const char* key, bool& into) {
        if (flags.is_object() && flags.contains(key) && flags[key].is_boolean())
            into = flags[key].get<bool>();
    };
    flag("allowManaged", network.allowManaged);
    flag("allowGlobal", network.allowGlobal);
    flag("allowDefault", network.allowDefault);
    flag("allowDNS", network.allowDNS);
    // The answer to a join does not count as a poll.
    return NetworkObject(network);
}

bool StandinService::Leave(const std::string& id)
{
    std::lock_guard lock(mutex_);
    // The file goes even when the network is not joined. The membership entry stays, so a later
    // join still follows the controller's last word.
    Keep(id, false);
    return joined_.erase(id) > 0;
}

#include "sim/vci/discovery_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "display_text/display_text.h"

namespace discovery_responder {
const std::vector<VciOptionDeclaration> kOptions = {
    {"--addr", "A/PREFIX", "Its own address in the network (the chat half binds it too)"},
    {"--label", "TEXT",
     "The label it reports (default \"VCI stand-in\"); {requester} stands for the request's address"},
    {"--delay-ms", "N", "Wait N ms before each reply (default 0)"},
    {"--reply", "group|unicast", "Answer to the group 239.255.1.2:6154 (default) or to the requester's address"},
    {"--reply-address", "TEXT", "The address text its replies name (default: --addr), e.g. an address elsewhere"},
    {"--reply-length", "N", "Cut or zero-pad each reply to N bytes (0..65507), after any --fault"},
    {"--copies", "N", "Send each reply N times (1..100000, default 1), --copy-gap-us apart"},
    {"--copy-gap-us", "U", "Microseconds between the copies of one reply (0..1000000, default 0)"},
    {"--ignore-requests", "N", "Leave the first N valid requests unanswered (default 0)"},
    {"--fault", "NAME",
     "Repeatable; spoils the reply: short, long, bad-length-field, bad-tag, bad-code, no-slash, "
     "unterminated-label, reply-to-source-port"},
};
} // namespace discovery_responder

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t kPort = 6154;
// Length field 4, tag 8, message code 4, address text 23 and timestamp 4 bytes: 4 + 8 + 4 + 23 + 4
// = 43.
constexpr size_t kRequestSize = 43;
// Length field 4, tag 8, message code 4, address text 24 and label 119 bytes, so the label fills
// bytes 40 to 158.
constexpr size_t kReplySize = 159;

// ParseSettings refuses any other name, so a new fault needs an entry here as well as the code
// that applies it.
const std::set<std::string> kFaults = {"short",    "long",     "bad-length-field",   "bad-tag",
                                       "bad-code", "no-slash", "unterminated-label", "reply-to-source-port"};

struct Settings
{
    std::string addrText; // "A/PREFIX" as given
    std::string replyAddressText; // what replies name: addrText unless --reply-address says otherwise
    in_addr address {};
    uint32_t netmask = 0; // host byte order
    std::string label = "VCI stand-in";
    int delayMs = 0;
    bool unicast = false;
    std::set<std::string> faults;
    long replyLength = -1; // -1: the reply's own length
    long copies = 1;
    long copyGapUs = 0;
    long ignoreRequests = 0;
};

struct PendingReply
{
    Clock::time_point due; // of the next copy
    std::vector<uint8_t> bytes;
    sockaddr_in to {};
    long copiesLeft = 1;
    std::chrono::microseconds gap {0};
};

// A whole-number option within [low, high]; false (with error set) when it is given otherwise.
bool NumberOption(const VciOptions& options, const std::string& name, long low, long high, long& value,
                  std::string& error)
{
    auto text = options.Value(name);
    if (!text)
        return true;
    char* end = nullptr;
    long parsed = std::strtol(text->c_str(), &end, 10);
    if (text->empty() || *end != '\0' || parsed < low || parsed > high) {
        error = name + " takes " + std::to_string(low) + ".." + std::to_string(high);
        return false;
    }
    value = parsed;
    return true;
}

bool ParseSettings(const VciOptions& options, Settings& s, std::string& error)
{
    auto addr = options.Value("--addr");
    if (!addr) {
        error = "--addr A/PREFIX is required";
        return false;
    }
    s.addrText = *addr;
    auto slash = s.addrText.find('/');
    std::string host = s.addrText.substr(0, slash);
    int prefix = 32;
    if (slash != std::string::npos) {
        char* end = nullptr;
        long p = std::strtol(s.addrText.c_str() + slash + 1, &end, 10);
        if (*end != '\0' || p < 0 || p > 32 || end == s.addrText.c_str() + slash + 1) {
            error = "bad prefix in --addr " + s.addrText;
            return false;
        }
        prefix = static_cast<int>(p);
    }
    if (inet_pton(AF_INET, host.c_str(), &s.address) != 1 || s.addrText.size() > 24) {
        error = "--addr needs an IPv4 address with prefix, got " + s.addrText;
        return false;
    }
    s.netmask = prefix == 0 ? 0u : ~uint32_t {0} << (32 - prefix);
    s.replyAddressText = options.Value("--reply-address").value_or(s.addrText);
    if (s.replyAddressText.size() > 23) {
        error = "--reply-address takes at most 23 bytes";
        return false;
    }
    if (auto label = options.Value("--label"))
        s.label = *label;
    if (auto delay = options.Value("--delay-ms")) {
        char* end = nullptr;
        long ms = std::strtol(delay->c_str(), &end, 10);
        if (*end != '\0' || ms < 0 || ms > 60000) {
            error = "--delay-ms takes 0..60000";
            return false;
        }
        s.delayMs = static_cast<int>(ms);
    }
    if (auto reply = options.Value("--reply")) {
        if (*reply != "group" && *reply != "unicast") {
            error = "--reply takes group or unicast";
            return false;
        }
        s.unicast = *reply == "unicast";
    }
    if (!NumberOption(options, "--reply-length", 0, 65507, s.replyLength, error)
        || !NumberOption(options, "--copies", 1, 100000, s.copies, error)
        || !NumberOption(options, "--copy-gap-us", 0, 1000000, s.copyGapUs, error)
        || !NumberOption(options, "--ignore-requests", 0, 1000000, s.ignoreRequests, error))
        return false;
    for (const auto& fault : options.Values("--fault")) {
        if (!kFaults.count(fault)) {
            error = "unknown --fault " + fault;
            return false;
        }
        s.faults.insert(fault);
    }
    return true;
}

// The requester must be on this stand-in's own network, or on loopback.
bool MayAnswer(const Settings& s, in_addr requester)
{
    uint32_t from = ntohl(requester.s_addr);
    if ((from >> 24) == 127)
        return true;
    return (from & s.netmask) == (ntohl(s.address.s_addr) & s.netmask);
}

// Checks a request's layout; empty when valid, else the reason. addressText gets the address field.
std::string CheckRequest(const uint8_t* data, size_t length, std::string& addressText, uint32_t& timestamp)
{
    addressText.clear();
    timestamp = 0;
    // Must come first: all later reads use fixed offsets up to 42.
    if (length != kRequestSize)
        return "length " + std::to_string(length);
    uint32_t declared = (uint32_t {data[0]} << 24) | (uint32_t {data[1]} << 16) | (uint32_t {data[2]} << 8) | data[3];
    // Timestamp and address text are taken before the other checks, so that the log line shows
    // them for a request that is then found invalid.
    timestamp = (uint32_t {data[39]} << 24) | (uint32_t {data[40]} << 16) | (uint32_t {data[41]} << 8) | data[42];
    const uint8_t* field = data + 16;
    size_t textLength = 0;
    // Stops at 23, the size of the field, as the text may fill it without a terminating zero.
    while (textLength < 23 && field[textLength] != 0)
        ++textLength;
    addressText.assign(reinterpret_cast<const char*>(field), textLength);
    if (declared != kRequestSize)
        return "length field " + std::to_string(declared);
    // Compares 8 bytes, so the zero after the tag text has to be there too; the message code below
    // is checked the same way.
    if (std::memcmp(data + 4, "VAS6154\0", 8) != 0)
        return "product tag";
    if (std::memcmp(data + 12, "000\0", 4) != 0)
        return "message code";
    for (size_t i = textLength; i < 23; ++i)
        if (field[i] != 0)
            return "bytes after the address text";
    // "a.b.c.d/prefix" as the service reports it; a bare address is taken too.
    auto slash = addressText.rfind('/');
    in_addr parsed {};
    // Only the part before the slash is parsed; without a slash, substr takes the whole text.
    if (inet_pton(AF_INET, addressText.substr(0, slash).c_str(), &parsed) != 1)
        return "address text";
    return {};
}

// The label with "{requester}" replaced by the request's address text, so that tests can tell
// which request a reply answers.
std::string LabelFor(const std::string& label, const std::string& requester)
{
    std::string out = label;
    const std::string marker = "{requester}";
    auto at = out.find(marker);
    // Replaces the first marker only; a label without one is used unchanged.
    if (at != std::string::npos)
        out.replace(at, marker.size(), requester);
    return out;
}

std::vector<uint8_t> BuildReply(const Settings& s, const std::string& labelText)
{
    std::vector<uint8_t> bytes(kReplySize, 0);
    uint32_t length = s.faults.count("bad-length-field") ? 160 : static_cast<uint32_t>(kReplySize);
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
    std::memcpy(&bytes[4], s.faults.count("bad-tag") ? "VAS6154\0" : "VAS6154A", 8);
    std::memcpy(&bytes[12], s.faults.count("bad-code") ? "000" : "100", 3);
    const std::string& named = s.replyAddressText;
    std::string address = s.faults.count("no-slash") ? named.substr(0, named.find('/')) : named;
    std::memcpy(&bytes[16], address.data(), std::min<size_t>(address.size(), 24));
    if (s.faults.count("unterminated-label")) {
        // Every byte from 40 to the end is label text: no terminator anywhere.
        std::string text = labelText.empty() ? std::string("L") : labelText;
        for (size_t i = 40; i < kReplySize; ++i)
            bytes[i] = static_cast<uint8_t>(text[(i - 40) % text.size()]);
    } else {
        // Room for the label and its terminator.
        std::memcpy(&bytes[40], labelText.data(), std::min<size_t>(labelText.size(), kReplySize - 41));
    }
    if (s.faults.count("short"))
        bytes.pop_back();
    if (s.faults.count("long"))
        bytes.push_back(0);
    if (s.replyLength >= 0)
        bytes.resize(static_cast<size_t>(s.replyLength), 0);
    return bytes;
}

int OpenRequestSocket(const Settings& s, std::string& error)
{
    // Non-blocking, because poll can report a datagram that is gone by the time it is read; the
    // loop would then hang in recvfrom and miss stop.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    int on = 1;
    int off = 0;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_port = htons(kPort);
    // Binding to the group address, not to any address, keeps out datagrams sent to the same port
    // at another address.
    inet_pton(AF_INET, "239.255.1.1", &local.sin_addr);
    ip_mreq membership {};
    membership.imr_multiaddr = local.sin_addr;
    // Joins on the interface that has the --addr address, so requests are expected from that
    // network.
    membership.imr_interface = s.address;
    const char* step = nullptr;
    // The chain stops at the first failing call and step keeps its name. SO_REUSEADDR has to
    // precede bind to have an effect on it. Turning IP_MULTICAST_ALL off limits the socket to
    // groups it has joined itself, not those joined by other sockets on the machine.
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        step = "SO_REUSEADDR";
    else if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        step = "bind 239.255.1.1:6154";
    else if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off) != 0)
        step = "IP_MULTICAST_ALL";
    else if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0)
        step = "IP_ADD_MEMBERSHIP";
    if (step != nullptr) {
        // Built before close, which may change errno.
        error = std::string(step) + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

// Bound to --addr, so that replies carry this source address. The port is left at 0 and chosen by
// the system. IP_MULTICAST_IF sends group replies out through the same interface, whatever the
// routing table says.
int OpenReplySocket(const Settings& s, std::string& error)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    int on = 1;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr = s.address;
    const char* step = nullptr;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        step = "SO_REUSEADDR";
    else if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        step = "bind to --addr";
    else if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &s.address, sizeof s.address) != 0)
        step = "IP_MULTICAST_IF";
    if (step != nullptr) {
        error = std::string(step) + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

std::string Endpoint(const sockaddr_in& a)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(a.sin_port));
}

// Sends every copy that is due; one line per reply, after its last copy.
void SendDue(int replySocket, std::vector<PendingReply>& pending, Clock::time_point now)
{
    for (auto it = pending.begin(); it != pending.end();) {
        ssize_t sent = 0;
        while (it->copiesLeft > 0 && it->due <= now) {
            sent = sendto(replySocket, it->bytes.data(), it->bytes.size(), 0,
                          reinterpret_cast<const sockaddr*>(&it->to), sizeof it->to);
            if (sent < 0)
                std::printf("reply to %s failed: %s\n", Endpoint(it->to).c_str(), std::strerror(errno));
            --it->copiesLeft;
            it->due += it->gap;
        }
        if (it->copiesLeft > 0) {
            ++it;
            continue;
        }
        if (sent >= 0)
            std::printf("reply to %s bytes=%zd\n", Endpoint(it->to).c_str(), sent);
        it = pending.erase(it);
    }
}

} // namespace

namespace discovery_responder {

int Run(const VciOptions& options, const std::atomic<bool>& stop)
{
    Settings settings;
    std::string error;
    if (!ParseSettings(options, settings, error)) {
        std::fprintf(stderr, "vci-standin (discovery): %s\n", error.c_str());
        return 2;
    }
    int requestSocket = OpenRequestSocket(settings, error);
    if (requestSocket < 0) {
        std::fprintf(stderr, "vci-standin (discovery): %s\n", error.c_str());
        return 1;
    }
    int replySocket = OpenReplySocket(settings, error);
    if (replySocket < 0) {
        std::fprintf(stderr, "vci-standin (discovery): %s\n", error.c_str());
        close(requestSocket);
        return 1;
    }
    std::printf("listening on 239.255.1.1:6154 addr=%s\n", settings.addrText.c_str());

    sockaddr_in group {};
    group.sin_family = AF_INET;
    group.sin_port = htons(kPort);
    inet_pton(AF_INET, "239.255.1.2", &group.sin_addr);

    std::vector<PendingReply> pending;
    constexpr size_t kMaxPending = 256;
    while (!stop.load()) {
        auto now = Clock::now();
        int timeoutMs = 100;
        for (const auto& p : pending) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(p.due - now).count();
            timeoutMs = std::clamp(static_cast<int>(left), 0, timeoutMs);
        }
        pollfd p {requestSocket, POLLIN, 0};
        int ready = poll(&p, 1, timeoutMs);
        if (ready > 0 && (p.revents & POLLIN)) {
            uint8_t buffer[2048];
            sockaddr_in from {};
            socklen_t fromLength = sizeof from;
            ssize_t n
                = recvfrom(requestSocket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n >= 0) {
                std::string addressText;
                uint32_t timestamp = 0;
                std::string problem = CheckRequest(buffer, static_cast<size_t>(n), addressText, timestamp);
                std::printf("request from %s addr=%s ts=%u %s\n", Endpoint(from).c_str(),
                            EscapeForDisplay(addressText).c_str(), timestamp,
                            problem.empty() ? "valid" : ("invalid: " + problem).c_str());
                const bool ignored = problem.empty() && settings.ignoreRequests > 0;
                if (ignored) {
                    --settings.ignoreRequests;
                    std::printf("request ignored\n");
                }
                if (problem.empty() && !ignored && MayAnswer(settings, from.sin_addr) && pending.size() < kMaxPending) {
                    PendingReply reply;
                    reply.due = Clock::now() + std::chrono::milliseconds(settings.delayMs);
                    reply.copiesLeft = settings.copies;
                    reply.gap = std::chrono::microseconds(settings.copyGapUs);
                    reply.bytes = BuildReply(settings, LabelFor(settings.label, addressText));
                    if (settings.faults.count("reply-to-source-port")) {
                        reply.to = from;
                    } else if (settings.unicast) {
                        reply.to = from;
                        reply.to.sin_port = htons(kPort);
                    } else {
                        reply.to = group;
                    }
                    pending.push_back(std::move(reply));
                }
            }
        }
        SendDue(replySocket, pending, Clock::now());
    }
    close(replySocket);
    close(requestSocket);
    return 0;
}

} // namespace discovery_responder

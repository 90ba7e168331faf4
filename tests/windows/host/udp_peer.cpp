// udp-peer: plain UDP sockets on the Linux side, driven over one TCP connection by a Windows test
// under Wine that cannot hold them itself (Wine binds a datagram socket given a unicast address
// to the wildcard, so a peer beside the program under test would collide with it). Runs in the
// test's remote network namespace; test-only, never part of the program.
//
//   udp-peer --control ADDR [--lifetime-s N]
// Listens on TCP ADDR:0, prints "control PORT" on standard output, serves one connection, and
// ends when it closes or after N seconds (default 600) in all. Commands, one line each, each
// answered with one line:
//   bind ID ADDR PORT REUSE   -> ok | error ERRNO      (REUSE 0/1: SO_REUSEADDR before bind)
//   close ID                  -> ok
//   send ID ADDR PORT HEX     -> ok | error ERRNO      (HEX: the datagram's bytes, may be "-" for none)
//   recv ID TIMEOUT_MS        -> got HEX ADDR PORT | none
// recv takes one datagram of up to 65535 bytes; TIMEOUT_MS is held to 0..30000.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool Endpoint(const std::string& address, int port, sockaddr_in& out)
{
    out = {};
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<uint16_t>(port));
    return port >= 0 && port <= 65535 && inet_pton(AF_INET, address.c_str(), &out.sin_addr) == 1;
}

std::string Hex(const unsigned char* bytes, size_t length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out.empty() ? "-" : out;
}

bool FromHex(const std::string& text, std::vector<unsigned char>& out)
{
    out.clear();
    if (text == "-")
        return true;
    if (text.size() % 2 != 0)
        return false;
    // Exactly two hex digits a byte: no sign, blank or prefix is taken.
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return true;
}

class Peer
{
public:
    ~Peer()
    {
        for (auto& [id, fd] : sockets_)
            close(fd);
    }

    std::string Serve(const std::string& line)
    {
        std::istringstream in(line);
        std::string command, id;
        in >> command >> id;
        if (command == "bind") {
            std::string address;
            int port = -1, reuse = 0;
            in >> address >> port >> reuse;
            sockaddr_in local {};
            if (!Endpoint(address, port, local))
                return "error " + std::to_string(EINVAL);
            Close(id);
            int fd = socket(AF_INET, SOCK_DGRAM, 0);
            int one = 1;
            if (fd < 0 || (reuse != 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
                || bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
                const int error = errno;
                if (fd >= 0)
                    close(fd);
                return "error " + std::to_string(error);
            }
            sockets_[id] = fd;
            return "ok";
        }
        if (command == "close") {
            Close(id);
            return "ok";
        }
        const auto found = sockets_.find(id);
        if (found == sockets_.end())
            return "error " + std::to_string(EBADF);
        if (command == "send") {
            std::string address, hex;
            int port = -1;
            in >> address >> port >> hex;
            sockaddr_in to {};
            std::vector<unsigned char> bytes;
            if (!Endpoint(address, port, to) || !FromHex(hex, bytes))
                return "error " + std::to_string(EINVAL);
            const ssize_t sent = sendto(found->second, bytes.data(), bytes.size(), 0,
                                        reinterpret_cast<const sockaddr*>(&to), sizeof to);
            if (sent != static_cast<ssize_t>(bytes.size()))
                return "error " + std::to_string(sent < 0 ? errno : EMSGSIZE);
            return "ok";
        }
        if (command == "recv") {
            int timeoutMs = 0;
            in >> timeoutMs;
            timeoutMs = timeoutMs < 0 ? 0 : (timeoutMs > 30000 ? 30000 : timeoutMs);
            pollfd p {found->second, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) != 1)
                return "none";
            std::vector<unsigned char> buffer(65535);
            sockaddr_in from {};
            socklen_t length = sizeof from;
            const ssize_t n
                = recvfrom(found->second, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 0)
                return "none";
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            return "got " + Hex(buffer.data(), static_cast<size_t>(n)) + " " + text + " "
                + std::to_string(ntohs(from.sin_port));
        }
        return "error " + std::to_string(EINVAL);
    }

private:
    void Close(const std::string& id)
    {
        const auto found = sockets_.find(id);
        if (found != sockets_.end()) {
            close(found->second);
            sockets_.erase(found);
        }
    }
    std::map<std::string, int> sockets_;
};

int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string controlAddress;
    int lifetimeS = 600;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--control")
            controlAddress = argv[i + 1];
        else if (name == "--lifetime-s")
            lifetimeS = static_cast<int>(std::strtol(argv[i + 1], nullptr, 10));
    }
    sockaddr_in local {};
    if (!Endpoint(controlAddress, 0, local) || lifetimeS <= 0) {
        std::fprintf(stderr, "usage: udp-peer --control ADDR [--lifetime-s N]\n");
        return 2;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(lifetimeS);
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    socklen_t length = sizeof local;
    if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0
        || listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        std::perror("udp-peer: control socket");
        return 1;
    }
    std::printf("control %u\n", ntohs(local.sin_port));
    std::fflush(stdout);
    pollfd waiting {listener, POLLIN, 0};
    if (poll(&waiting, 1, RemainingMs(deadline)) != 1)
        return 1;
    int control = accept(listener, nullptr, nullptr);
    close(listener);
    if (control < 0)
        return 1;
    Peer peer;
    std::string pending;
    char buffer[65536];
    for (;;) {
        pollfd p {control, POLLIN, 0};
        if (poll(&p, 1, RemainingMs(deadline)) != 1)
            break;
        const ssize_t n = read(control, buffer, sizeof buffer);
        if (n <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t newline; (newline = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const std::string answer = peer.Serve(line) + "\n";
            if (write(control, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) {
                close(control);
                return 1;
            }
        }
    }
    close(control);
    return 0;
}

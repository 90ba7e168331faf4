// The chat on loopback, each beside its floor:
// - one message's round trip through the transport to vci-standin echoing it, beside a bare UDP
//   ping-pong with the same stand-in, and beside the same ping-pong with the transport's thread
//   hand-offs done with bare means (an eventfd to a thread that polls it and the socket, a
//   condition variable back);
// - flushing 10,000 queued datagrams, beside a bare sendto loop over the same socket.
// Addresses are 127.A.B.x with A.B from the process ID; vci-standin is started and stopped by PID.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "chat/chat_send_queue.h"
#include "chat/chat_transport_thread.h"
#include "platform/synch.h"
#include "tests/support/subprocess.h"

namespace {

std::string Address(int host)
{
    const int pid = static_cast<int>(getpid());
    return "127." + std::to_string(60 + pid % 150) + "." + std::to_string((pid / 150) % 250) + "."
        + std::to_string(host);
}

sockaddr_in Endpoint(const std::string& address, unsigned short port)
{
    sockaddr_in out {};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &out.sin_addr);
    return out;
}

int BoundSocket(const std::string& address, unsigned short port)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local = Endpoint(address, port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

const std::string kPc = Address(1);
const std::string kVci = Address(2);
const std::string kBare = Address(3);
const std::string kSink = Address(4);

// vci-standin --echo on kVci, output discarded; stopped by PID at exit (tests/support/subprocess.h).
class EchoPeer
{
public:
    bool Start()
    {
        const char* dir = std::getenv("RD_BIN_DIR");
        const std::string program = std::string(dir != nullptr ? dir : RD_DEFAULT_BIN_DIR) + "/vci-standin";
        const std::string addr = kVci + "/32";
        std::vector<std::string> args = {program, "--addr", addr, "--echo", "--chat-label", "vci"};
        rd_test::SubprocessOptions options;
        options.input = rd_test::Stream::kNull;
        options.output = rd_test::Stream::kNull;
        options.errors = rd_test::Stream::kNull;
        if (!peer_.Start(args, options))
            return false;
        // Up once its chat port is taken.
        for (int i = 0; i < 300; ++i) {
            int probe = BoundSocket(kVci, kChatPort);
            if (probe < 0)
                return true;
            close(probe);
            usleep(10000);
        }
        return false;
    }

private:
    rd_test::Subprocess peer_; // stopped by PID when the bench ends
};

class CountingWindow : public ChatWindowSide
{
public:
    void AppendChatText(const std::wstring&, bool) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++appends_;
        changed_.notify_all();
    }
    void SetSendButtonEnabled(bool enabled) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connected_ = enabled;
        changed_.notify_all();
    }
    bool WaitFor(size_t appends, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return appends_ >= appends; });
    }
    bool WaitConnected(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return connected_; });
    }
    size_t Appends()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return appends_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t appends_ = 0;
    bool connected_ = false;
};

void BM_TransportRoundTrip(benchmark::State& state)
{
    ChatChannel channel;
    CountingWindow window;
    ChatTransportThread transport(channel, window);
    transport.Start();
    channel.Start({.nodeAddress = "", .localAddress = kPc, .peerAddress = kVci});
    if (!window.WaitConnected(3000)) {
        state.SkipWithError("the transport did not start");
        return;
    }
    for (auto _ : state) {
        const size_t before = window.Appends();
        QueueChatMessage(channel, L"node", L"ping");
        if (!window.WaitFor(before + 2, 2000)) {
            state.SkipWithError("no echo within 2 s");
            break;
        }
    }
}
BENCHMARK(BM_TransportRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_BareUdpPingPong(benchmark::State& state)
{
    // The stand-in echoes to the sender's address, port 12345.
    int fd = BoundSocket(kBare, kChatPort);
    if (fd < 0) {
        state.SkipWithError("cannot bind the bare socket");
        return;
    }
    const unsigned char ping[]
        = {0x00, 0x02, 0x00, 0x62, 0x00, 0x01, 0x08, 0x00, 0x70, 0x00, 0x69, 0x00, 0x6E, 0x00, 0x67, 0x00};
    const sockaddr_in to = Endpoint(kVci, kChatPort);
    unsigned char buffer[2048];
    for (auto _ : state) {
        sendto(fd, ping, sizeof ping, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        pollfd p {fd, POLLIN, 0};
        if (poll(&p, 1, 2000) != 1) {
            state.SkipWithError("no echo within 2 s");
            break;
        }
        benchmark::DoNotOptimize(recv(fd, buffer, sizeof buffer, 0));
    }
    close(fd);
}
BENCHMARK(BM_BareUdpPingPong)->Unit(benchmark::kMicrosecond);

// The floor of the transport's round trip: the same hand-offs with bare means. The caller wakes a
// thread through an eventfd; that thread, blocked in one poll() over the eventfd and its socket,
// sends, is woken by the echo, reads it and tells the caller through a condition variable twice
// (the program shows a message as two lines).
void BM_BareThreadedUdpPingPong(benchmark::State& state)
{
    int fd = BoundSocket(kBare, kChatPort);
    int wake = eventfd(0, EFD_CLOEXEC);
    if (fd < 0 || wake < 0) {
        state.SkipWithError("cannot bind the bare socket");
        return;
    }
    const unsigned char ping[]
        = {0x00, 0x02, 0x00, 0x62, 0x00, 0x01, 0x08, 0x00, 0x70, 0x00, 0x69, 0x00, 0x6E, 0x00, 0x67, 0x00};
    const sockaddr_in to = Endpoint(kVci, kChatPort);
    std::mutex mutex;
    std::condition_variable changed;
    size_t lines = 0;
    std::atomic<bool> quit {false};
    std::thread worker([&] {
        unsigned char buffer[2048];
        while (!quit.load()) {
            pollfd p[] = {{wake, POLLIN, 0}, {fd, POLLIN, 0}};
            if (poll(p, 2, 100) <= 0)
                continue;
            if (p[0].revents & POLLIN) {
                uint64_t value = 0;
                benchmark::DoNotOptimize(read(wake, &value, sizeof value));
                sendto(fd, ping, sizeof ping, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            }
            if ((p[1].revents & POLLIN) && recv(fd, buffer, sizeof buffer, 0) > 0) {
                for (int line = 0; line < 2; ++line) {
                    std::lock_guard<std::mutex> lock(mutex);
                    ++lines;
                    changed.notify_all();
                }
            }
        }
    });
    for (auto _ : state) {
        size_t before = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            before = lines;
        }
        const uint64_t one = 1;
        benchmark::DoNotOptimize(write(wake, &one, sizeof one));
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, std::chrono::milliseconds(2000), [&] { return lines >= before + 2; })) {
            state.SkipWithError("no echo within 2 s");
            break;
        }
    }
    quit.store(true);
    worker.join();
    close(wake);
    close(fd);
}
BENCHMARK(BM_BareThreadedUdpPingPong)->Unit(benchmark::kMicrosecond);

constexpr int kQueued = 10000;

// The sending socket both flush variants use: non-blocking, bound to the PC's address, sending to
// a sink that never reads (a full receive queue drops on loopback without blocking the sender).
struct FlushSetup
{
    FlushSetup()
        : sending(BoundSocket(kPc, 0))
        , sink(BoundSocket(kSink, kChatPort))
        , peer(Endpoint(kSink, kChatPort))
        , datagram(EncodeChatMessage(L"ab", L"hi").at(0))
    {
        u_long nonBlocking = 1;
        ioctlsocket(sending, FIONBIO, &nonBlocking);
    }
    ~FlushSetup()
    {
        close(sending);
        close(sink);
    }
    int sending;
    int sink;
    sockaddr_in peer;
    ChatDatagram datagram;
};

void BM_FlushSendQueue(benchmark::State& state)
{
    FlushSetup setup;
    ChatChannel channel;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kQueued; ++i)
            channel.sendQueue.push_back(setup.datagram);
        state.ResumeTiming();
        benchmark::DoNotOptimize(FlushSendQueue(channel, setup.sending, setup.peer));
    }
    state.SetItemsProcessed(state.iterations() * kQueued);
}
BENCHMARK(BM_FlushSendQueue)->Unit(benchmark::kMillisecond);

void BM_BareSendtoLoop(benchmark::State& state)
{
    FlushSetup setup;
    std::vector<ChatDatagram> datagrams(kQueued, setup.datagram);
    for (auto _ : state) {
        for (const auto& datagram : datagrams)
            benchmark::DoNotOptimize(sendto(setup.sending, datagram.data(), datagram.size(), 0,
                                            reinterpret_cast<const sockaddr*>(&setup.peer), sizeof setup.peer));
    }
    state.SetItemsProcessed(state.iterations() * kQueued);
}
BENCHMARK(BM_BareSendtoLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    EchoPeer peer;
    if (!peer.Start()) {
        std::fprintf(stderr, "bench_chat: vci-standin did not start on %s\n", kVci.c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

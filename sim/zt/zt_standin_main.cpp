// zt-standin: plays the local ZeroTier One service's HTTP/JSON API on 127.0.0.1 for development,
// tests and the demo. Prints one line per request it serves (see sim/zt/README.md).
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "display_text/display_text.h"
#include "sim/zt/connection_fault.h"
#include "sim/zt/standin_home.h"
#include "sim/zt/standin_scenario.h"
#include "sim/zt/standin_service.h"
#include "version/program_version.h"

using nlohmann::json;

namespace {

// Goes into both the planet file and the node status, so the two agree.
constexpr uint64_t kPlanetWorldId = 2718281828ull;

// The defaults double as the ones the help text shows, through capture_default_str.
struct Options
{
    std::string home = ".";
    int port = 9993;
    std::string controller = "5e6f7a8b9c";
    std::string scenarioPath;
    std::string readyFile;
};

// An empty text fails too, as main asks for 10 digits. The cast matters because isxdigit is
// undefined for negative char values.
bool IsHex(const std::string& text, size_t length)
{
    if (text.size() != length)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Network IDs are compared and stored as text, so Route lowers them before calling the service;
// otherwise one network in two spellings would count as two.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The client's request as one line of the log: "-" when empty, everything else escaped.
std::string Printable(const std::string& text)
{
    // The dash keeps a field from vanishing from the log line when its value is empty.
    return text.empty() ? "-" : EscapeForDisplay(text);
}

// Stands between the HTTP server and StandinService: picks a fault for the request, checks the
// token, routes and logs. Requests run at the same time on the server's worker threads, so mutex_
// guards the fault counters and the stop flag, while outputMutex_ keeps log lines whole.
class Standin
{
public:
    // The service reads options_ and not options, which has been moved from by then. This relies
    // on options_ being declared before service_. The service gets its own copy of the scenario;
    // the fault counters that advance are in scenario_ here.
    Standin(Options options, const Scenario& scenario, std::string token, int port)
        : options_(std::move(options))
        , scenario_(scenario)
        , token_(std::move(token))
        , service_(scenario, options_.controller, kPlanetWorldId, port, options_.home)
    {
    }

    // The order decides what a client sees: delay, then faults that break the connection, then raw
    // answers, then canned answers, then the token check and the real route. Canned faults
    // therefore reach a client without a valid token as well.
    void Serve(const httplib::Request& req, httplib::Response& res)
    {
        std::string tokenState = "absent";
        if (req.has_header("X-ZT1-Auth")) {
            std::string value = req.get_header_value("X-ZT1-Auth");
            // An empty header is told apart from a wrong one in the log, though both lead to 401.
            tokenState = value.empty() ? "empty" : (!token_.empty() && value == token_ ? "ok" : "wrong");
        }
        ScenarioFault fault;
        bool faulted = TakeFault(req.method, req.path, fault);
        // A fault with nothing but a delay goes on to the normal answer afterwards. A stop cuts
        // the wait short.
        if (faulted && fault.delayMs > 0)
            WaitOrStop(std::chrono::milliseconds(fault.delayMs));

        if (faulted && (fault.hang || fault.close || fault.notHttp)) {
            const char* what = fault.hang ? "hang" : fault.close ? "close" : "not-http";
            // Logged before the wait, so a reader of the log sees a hang when it begins. The loop
            // below checks for the end every 100 ms, 1200 times, which makes the 120 s; for the
            // other two kinds it does not run.
            Record(req, tokenState, what);
            // A hang lasts until the client gives up, the stand-in stops, or 120 s pass.
            for (int i = 0; fault.hang && i < 1200 && !PeerClosed(req.local_port, req.remote_port); ++i)
                if (WaitOrStop(std::chrono::milliseconds(100)))
                    break;
            // The connection is named by its two port numbers, as the request object gives no
            // socket.
            AbortConnection(req.local_port, req.remote_port,
                            fault.notHttp ? "SSH-2.0-NotAnHttpServer\r\ngarbage\r\n\r\n" : "");
            return;
        }
        if (faulted && PlayedRaw(req, tokenState, fault))
            return;
        // When several are set, nonJson wins over jsonNull, and that over body. A status alone,
        // say 500, is answered with the body "{}".
        if (faulted && (fault.status || fault.nonJson || fault.jsonNull || fault.body)) {
            res.status = fault.status.value_or(200);
            std::string body = fault.nonJson ? "<html><body>not json</body></html>"
                : fault.jsonNull             ? "null"
                                             : fault.body.value_or("{}");
            res.set_content(body, fault.nonJson ? "text/html" : "application/json");
            if (fault.location)
                res.set_header("Location", *fault.location);
        } else if (tokenState != "ok") {
            res.status = 401;
            res.set_content("{}", "application/json");
        } else {
            Route(req, res);
            if (faulted && fault.badRecord && req.method == "GET" && req.path == "/network") {
                // With exceptions turned off a bad text gives a discarded value, which fails the
                // is_array test and leaves the answer alone.
                json list = json::parse(res.body, nullptr, false);
                if (list.is_array()) {
                    // The id is a number and the status an array where real records have strings.
                    // It goes first, so a client must get past it to reach the good records.
                    list.insert(list.begin(), json {{"id", 12345}, {"status", json::array({"OK"})}});
                    res.set_content(list.dump(), "application/json");
                }
            }
        }
        Record(req, tokenState, std::to_string(res.status));
    }

    // Runs on the signal thread, not in a signal handler, so it may lock. Setting the flag under
    // mutex_ keeps a worker from missing the wake-up between testing the flag and going to sleep,
    // and notify_all reaches every delayed or hanging request.
    void Stop()
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        stopped_.notify_all();
    }

private:
    // The hostile answers written raw on the connection; false when the fault is not one of them.
    bool PlayedRaw(const httplib::Request& req, const std::string& tokenState, const ScenarioFault& fault)
    {
        // Each branch sets the opening bytes and a function giving the next piece; the streaming
        // itself is shared at the end. The first matching branch wins when a fault sets several.
        std::string head;
        std::function<std::string()> next;
        std::chrono::milliseconds interval {0};
        const char* what = nullptr;
        uint64_t left = 0;
        // Some of the functions below hold references to block and left, so next must not be
        // called after this method returns.
        const std::string block(65536, ' ');
        if (fault.dripHeaders) {
            what = "drip-headers";
            // No line end follows, so the header stays unfinished however many bytes arrive.
            head = "HTTP/1.1 200 OK\r\nX-Drip: ";
            next = [] { return std::string("a"); };
            interval = std::chrono::milliseconds(fault.dripMs);
        } else if (fault.dripBody) {
            what = "drip-body";
            // The opening bracket and the spaces are a valid start of a JSON text. At the default
            // 500 ms a byte, the announced 600 bytes take about 300 s, which outlasts a client
            // that restarts its timeout with each byte.
            head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 600\r\n\r\n[";
            next = [] { return std::string(" "); };
            interval = std::chrono::milliseconds(fault.dripMs);
        } else if (fault.endlessChunked) {
            what = "endless-chunked";
            head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
            // The chunk size is hexadecimal: 10000 is 65536, the length of block. The two must
            // change together. The closing zero chunk is not sent.
            next = [&block] { return "10000\r\n" + block + "\r\n"; };
        } else if (fault.hugeBody > 0 || fault.hugeBodyUnannounced > 0) {
            what = "huge-body";
            // The announced size wins when both are given.
            left = fault.hugeBody > 0 ? fault.hugeBody : fault.hugeBodyUnannounced;
            head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                + (fault.hugeBody > 0 ? "Content-Length: " + std::to_string(left) + "\r\n" : "Connection: close\r\n")
                + "\r\n";
            // A size of 100000 gives pieces of 65536 and 34464 bytes, then empty strings.
            next = [&left, &block] {
                std::string piece = block.substr(0, static_cast<size_t>(std::min<uint64_t>(left, block.size())));
                left -= piece.size();
                return piece;
            };
        } else if (fault.longStatusLine > 0) {
            what = "long-status-line";
            left = fault.longStatusLine;
            head = "HTTP/1.1 200 ";
            next = [&left, &block] {
                if (left == 0)
                    return std::string();
                std::string piece(static_cast<size_t>(std::min<uint64_t>(left, block.size())), 'a');
                left -= piece.size();
                // The piece that uses up the count also carries the line end, the headers and the
                // two-byte body, so the answer is complete and valid apart from its length.
                return left == 0 ? piece + "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}" : piece;
            };
        } else if (fault.endlessHeaders) {
            what = "endless-headers";
            head = "HTTP/1.1 200 OK\r\n";
            std::string lines;
            // 8192 lines of 6 bytes make pieces of 49152 bytes, which saves a write per line.
            for (int i = 0; i < 8192; ++i)
                lines += "a: b\r\n";
            // Captured by copy, since lines ends with this branch while next is called after it.
            next = [lines] { return lines; };
        } else if (fault.raw) {
            what = "raw";
            head = *fault.raw;
            next = [] { return std::string(); };
        } else if (fault.endlessHeaderLine) {
            what = "endless-header-line";
            head = "HTTP/1.1 200 OK\r\nX-Endless: ";
            next = [&block] { return std::string(block.size(), 'a'); };
        } else {
            // Nothing has been logged or sent yet, so Serve carries on with the request.
            return false;
        }
        Record(req, tokenState, what);
        // The last argument is the test for going on. It locks mutex_ through Stopping, so mutex_
        // must not be held here.
        StreamThenAbort(req.local_port, req.remote_port, head, next, interval, [this] { return !Stopping(); });
        return true;
    }

    // Takes mutex_, which is not recursive; code that already holds it, such as the predicate in
    // WaitOrStop, reads stopping_ directly.
    bool Stopping()
    {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    // Starts from 404 with an empty object, and the branches change what differs. Serve has
    // checked the token by now.
    void Route(const httplib::Request& req, httplib::Response& res)
    {
        // Compiled once, at the first request. regex_match needs the whole path to fit, so an ID
        // of 15 or 17 digits does not match.
        static const std::regex kNetworkPath("/network/([0-9a-fA-F]{16})");
        static const std::regex kMemberPath("/controller/network/([0-9a-fA-F]{16})/member/([0-9a-fA-F]{10})");
        std::smatch match;
        json answer = json::object();
        res.status = 404;
        // The controller's call, as the network's controller takes it: this node in or out.
        if (req.method == "POST" && std::regex_match(req.path, match, kMemberPath)
            && Lower(match[2].str()) == Lower(scenario_.nodeAddress)) {
            // A body that does not parse is not an object and ends in 400, without an exception. A
            // call for another node's address does not get here and falls through to the unknown
            // paths below.
            json member = json::parse(req.body, nullptr, false);
            if (member.is_object() && member.contains("authorized") && member["authorized"].is_boolean()) {
                answer = service_.Authorise(Lower(match[1].str()), member["authorized"].get<bool>());
                res.status = 200;
            } else {
                res.status = 400;
            }
            res.set_content(answer.dump(), "application/json");
            return;
        }
        if (req.path == "/status" && req.method == "GET") {
            answer = service_.NodeStatus();
            res.status = 200;
        } else if (req.path == "/network" && req.method == "GET") {
            answer = service_.listNetworks();
            res.status = 200;
        } else if (std::regex_match(req.path, match, kNetworkPath)) {
            std::string id = Lower(match[1].str());
            if (req.method == "GET") {
                // A network that is not joined leaves answer as the empty object, with 404.
                if (service_.networkStatus(id, answer))
                    res.status = 200;
            } else if (req.method == "POST") {
                // A body that is not a JSON object still joins, with the default flags.
                json flags = json::parse(req.body.empty() ? "{}" : req.body, nullptr, false);
                answer = service_.Join(id, flags.is_object() ? flags : json::object());
                res.status = 200;
            } else if (req.method == "DELETE") {
                // Leaving a network that is not joined also answers 200, but with an empty object
                // in place of the result.
                if (service_.Leave(id))
                    answer = json {{"result", true}};
                res.status = 200;
            }
        } else if (req.path != "/network" && req.path.rfind("/network/", 0) != 0 && req.path != "/status") {
            // A path the service does not know: 404 with an empty body.
            res.set_content("", "application/json");
            return;
        }
        // Known paths with an unsupported method, such as PUT on a network, arrive here with the
        // initial 404 and "{}".
        res.set_content(answer.dump(), "application/json");
    }

    // Goes through the faults in scenario order and takes the first that is due. One still in its
    // skip range or used up is counted and passed over, so a later one can take the same request;
    // those after the one taken are not counted.
    bool TakeFault(const std::string& method, const std::string& path, ScenarioFault& out)
    {
        std::lock_guard lock(mutex_);
        for (ScenarioFault& fault : scenario_.faults) {
            if (fault.method != "*" && fault.method != method)
                continue;
            bool pathMatches = fault.path == "*" || fault.path == path
                || (!fault.path.empty() && fault.path.back() == '*'
                    && path.compare(0, fault.path.size() - 1, fault.path, 0, fault.path.size() - 1) == 0);
            if (!pathMatches)
                continue;
            // With skip 1 and count 2, index 0 passes, 1 and 2 get the fault, and 3 onwards pass
            // again.
            int index = fault.seen++;
            if (index < fault.skip || (fault.count >= 0 && index >= fault.skip + fault.count))
                continue;
            // Copied out so that Serve can use it after the lock is released.
            out = fault;
            return true;
        }
        return false;
    }

    // True when the stand-in is stopping.
    bool WaitOrStop(std::chrono::milliseconds duration)
    {
        // The wait releases mutex_, so other requests go on meanwhile. The predicate is tested
        // before sleeping, so a wait begun after Stop returns at once.
        std::unique_lock lock(mutex_);
        return stopped_.wait_for(lock, duration, [this] { return stopping_; });
    }

    void Record(const httplib::Request& req, const std::string& tokenState, const std::string& result)
    {
        std::string contentType = req.get_header_value("Content-Type");
        // Held for the print and the flush, so lines of parallel requests do not mix.
        std::lock_guard lock(outputMutex_);
        // target includes the query string, which path lacks.
        std::printf("REQUEST %s %s token=%s ctype=%s result=%s body=%s\n", req.method.c_str(),
                    Printable(req.target.empty() ? req.path : req.target).c_str(), tokenState.c_str(),
                    contentType.empty() ? "-" : Printable(contentType).c_str(), result.c_str(),
                    Printable(req.body).c_str());
        std::fflush(stdout);
    }

    Options options_;
    Scenario scenario_; // faults with their counters; guarded by mutex_
    std::string token_;
    StandinService service_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::mutex outputMutex_;
};

} // namespace

// Prepares everything that can fail before it accepts requests: arguments, scenario, home files,
// then the port. The main thread then runs the server while a second thread waits for the signal
// to stop.
int main(int argc, char** argv)
{
    Options options;
    CLI::App app {"Plays the local ZeroTier One service's HTTP/JSON API on 127.0.0.1 for development, tests and "
                  "the demo; prints one line per request it serves. Runs until SIGINT or SIGTERM.",
                  "zt-standin"};
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.set_version_flag("--version", std::string("zt-standin ") + kProgramVersion, "Print the version and exit");
    app.footer("Exit status: 0 stopped by a signal, 1 could not start (the port or the home folder), 2 bad usage "
               "or a bad scenario.");
    app.add_option("--home", options.home, "Keeps authtoken.secret and writes planet there")
        ->type_name("DIR")
        ->capture_default_str();
    app.add_option("--port", options.port, "The port on 127.0.0.1; 0 picks a free one")
        ->type_name("N")
        ->capture_default_str()
        ->check(CLI::Range(0, 65535));
    app.add_option("--controller", options.controller, "The root address written into planet (10 hex digits)")
        ->type_name("HEX10")
        ->capture_default_str()
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                return IsHex(text, 10) ? "" : "--controller needs 10 hexadecimal digits";
            },
            ""));
    app.add_option("--scenario", options.scenarioPath, "The scenario file (JSON): networks, polls, faults")
        ->type_name("FILE");
    app.add_option("--ready-file", options.readyFile, "Written with the port number once connections are accepted")
        ->type_name("PATH");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 reports help and version as parse errors with exit code 0; its other codes all
        // become 2.
        return app.exit(error) == 0 ? 0 : 2;
    }
    // Must come before LoadScenario, which forms network IDs from this address.
    options.controller = Lower(options.controller);
    // Line buffering, also when stdout is a pipe, where the default would hold lines back.
    setvbuf(stdout, nullptr, _IOLBF, 0);

    Scenario scenario;
    std::string error;
    // Without a scenario file the defaults apply: no named networks and no faults.
    if (!options.scenarioPath.empty() && !LoadScenario(options.scenarioPath, options.controller, scenario, error)) {
        std::fprintf(stderr, "zt-standin: %s\n", error.c_str());
        return 2;
    }
    std::string token = EnsureTokenFile(options.home);
    if (token.empty() || !WritePlanetFile(options.home, options.controller, kPlanetWorldId)) {
        std::fprintf(stderr, "zt-standin: cannot write the token and planet files in %s\n", options.home.c_str());
        return 1;
    }

    // Termination signals are taken by one thread with sigwait; every other thread blocks them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // New threads inherit the mask, so this must come before the signal thread and the server's
    // workers start. In a thread without the block, a signal would end the process instead of
    // waiting for sigwait.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the client has closed would otherwise end the process; now the write
    // just fails.
    signal(SIGPIPE, SIG_IGN);

    httplib::Server server;
    server.set_tcp_nodelay(true);
    // Port 0 lets the system choose, and port then holds the number chosen. A failed bind ends as
    // -1.
    int port = options.port == 0                         ? server.bind_to_any_port("127.0.0.1")
        : server.bind_to_port("127.0.0.1", options.port) ? options.port
                                                         : -1;
    if (port <= 0) {
        std::fprintf(stderr, "zt-standin: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    Standin standin(options, scenario, token, port);
    // Holds standin by reference; the server has stopped by the time main returns and standin goes
    // away.
    auto handler = [&standin](const httplib::Request& req, httplib::Response& res) { standin.Serve(req, res); };
    // One handler for all paths and these methods, so that unknown paths also go through the
    // faults, the token check and the log.
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Delete(".*", handler);
    server.Put(".*", handler);
    server.Patch(".*", handler);

    std::atomic<bool> signalled {false};
    std::atomic<bool> listenEnded {false};
    std::thread signalThread([&] {
        int received = 0;
        sigwait(&signals, &received);
        signalled = true;
        // Comes before server.stop, because the server waits for its workers and one may be in a
        // delay of minutes or an endless answer.
        standin.Stop();
        // A stop that comes before the server runs is lost: repeat it until the server has ended.
        for (int i = 0; i < 250 && !listenEnded; ++i) {
            // 250 tries 20 ms apart give up after about 5 s.
            server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    // Printed after the bind, so the number is final even when port 0 was asked for.
    std::printf("zt-standin listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    if (!options.readyFile.empty()) {
        std::ofstream ready(options.readyFile, std::ios::trunc);
        ready << port << "\n";
    }
    // Blocks here until the server is stopped.
    server.listen_after_bind();
    // Ends the loop of repeated stops in the signal thread.
    listenEnded = true;
    // The server ended without a signal (it should not): wake the signal thread so it can be joined.
    if (!signalled)
        // It waits for SIGTERM itself, so the signal wakes it.
        pthread_kill(signalThread.native_handle(), SIGTERM); // NOLINT(bugprone-bad-signal-to-kill-thread)
    // Destroying a thread that is still joinable would terminate the program, and the thread uses
    // locals of main by reference.
    signalThread.join();
    return 0;
}

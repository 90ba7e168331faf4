#include "sim/vci/chat_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>

#include "display_text/display_text.h"

// The stand-in speaks the chat datagram format from its own code (nothing shared with chat/):
// records of type (1 byte), byte count (2 bytes, little-endian) and UTF-16LE data.

namespace chat_peer {
// Configure also reads --addr and --label, which discovery_responder::kOptions declares.
const std::vector<VciOptionDeclaration> kOptions = {
    {"--peer", "ADDR", "The PC to chat with (default: the sender of the last datagram received)"},
    {"--say", "TEXT", "Repeatable; a message sent at start"},
    {"--chat-label", "TEXT", "The label of its messages (default: --label, else \"vci\")"},
    {"--chat-fault", "NAME",
     "Makes every datagram it sends malformed: zero-count, past-end, odd-count, "
     "unknown-type, oversize"},
    {"--from", "ADDR", "Sends from this address instead of the bound one"},
    {"--flood", "RATE/SECONDS", "After a first datagram, RATE messages a second for SECONDS seconds"},
    {"--echo", "", "Sends every received text back to its sender"},
};
} // namespace chat_peer

namespace {

constexpr unsigned short kChatPort = 12345;
// The byte count of a record has 16 bits: 32767 units make 65534 bytes, the largest even count
// that fits.
constexpr size_t kMaxUnits = 32767;
// The longest wait in poll, and so about the longest time until an idle loop notices that stop was
// set.
constexpr int kPollMs = 100;

// The ways to spoil a datagram; BuildMessage applies the chosen one to each message, floods and
// echoes included.
enum class Fault { kNone, kZeroCount, kPastEnd, kOddCount, kUnknownType, kOversize };

// Empty for an unknown name, which Configure turns into a start failure.
std::optional<Fault> ParseFault(const std::string& name)
{
    if (name == "zero-count")
        return Fault::kZeroCount;
    if (name == "past-end")
        return Fault::kPastEnd;
    if (name == "odd-count")
        return Fault::kOddCount;
    if (name == "unknown-type")
        return Fault::kUnknownType;
    if (name == "oversize")
        return Fault::kOversize;
    return std::nullopt;
}

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string FromUtf8(const std::string& text)
{
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Stays -1 for a byte that cannot start a sequence, such as a lone continuation byte or
        // 0xF8 and above.
        int extra = -1;
        char32_t code = 0;
        if (lead < 0x80) {
            extra = 0;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        }
        // The last byte of the sequence must exist, so a sequence cut off by the end of the text
        // counts as malformed.
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            ok = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // The smallest code point that needs 0, 1, 2 or 3 extra bytes. A smaller value is an
        // overlong form, for example C0 80 for 0, and is rejected.
        static constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
        // ok is tested first, since extra may be -1 and must not index kShortest then. Only one
        // byte is skipped, so the bytes after a bad lead are tried again: C3 41 gives U+FFFD and
        // then "A".
        if (!ok || code < kShortest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        if (code >= 0x10000) {
            // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, whose upper ten bits
            // give D83D and lower ten bits DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

// Appends one code point, which must be at most 0x10FFFF and no surrogate; Printable sees to both.
// U+20AC, for example, takes the three-byte branch and becomes E2 82 AC.
void PutUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// UTF-16 to printable UTF-8 on one line: unpaired surrogates become U+FFFD, then everything that
// could break the line or drive the terminal is escaped.
std::string Printable(const std::u16string& units)
{
    std::string utf8;
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00
            && units[i + 1] <= 0xDFFF) {
            // Joins the pair and steps over its second half: D83D DE00 gives 0x10000 + 0xF400 +
            // 0x200 = U+1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        PutUtf8(utf8, code);
    }
    return EscapeForDisplay(utf8);
}

// The count is passed apart from the data so that BuildMessage can write a count that does not
// match. Without a fault it is twice the number of units.
void PutRecord(std::vector<unsigned char>& out, unsigned char type, size_t count, const std::u16string& units)
{
    out.push_back(type);
    out.push_back(static_cast<unsigned char>(count & 0xFF));
    out.push_back(static_cast<unsigned char>((count >> 8) & 0xFF));
    for (char16_t unit : units) {
        out.push_back(static_cast<unsigned char>(unit & 0xFF));
        out.push_back(static_cast<unsigned char>(unit >> 8));
    }
}

// Lays out a label record (type 0) followed by a text record (type 1). Label "vci" and text "hi"
// give 3 + 6 + 3 + 4 = 16 bytes. Label and text must each be within kMaxUnits; Configure and
// SendPending check that.
std::vector<unsigned char> BuildMessage(const std::u16string& label, std::u16string text, Fault fault)
{
    std::vector<unsigned char> out;
    // Pads the text with spaces until the datagram has 1024 bytes; 6 is the size of the two record
    // headers. With "vci" and "hi", 16 bytes are there, so (1024 - 16) / 2 = 504 spaces are added,
    // and the extra byte at the end makes 1025.
    if (fault == Fault::kOversize && 6 + 2 * (label.size() + text.size()) < 1024)
        text.append((1024 - 6 - 2 * (label.size() + text.size())) / 2, u' ');
    // The odd count claims one byte more than the label has, which is the type byte of the next
    // record. The zero count comes with no label data at all.
    const size_t labelCount = fault == Fault::kZeroCount ? 0 : 2 * label.size() + (fault == Fault::kOddCount ? 1 : 0);
    PutRecord(out, 0, labelCount, fault == Fault::kZeroCount ? std::u16string() : label);
    // A complete record with a valid count, so that its type is the only thing wrong with it.
    if (fault == Fault::kUnknownType)
        PutRecord(out, 7, 2, u"?");
    // The text record comes last, so two extra bytes in its count point past the end of the
    // datagram.
    PutRecord(out, 1, 2 * text.size() + (fault == Fault::kPastEnd ? 2 : 0), text);
    if (fault == Fault::kOversize)
        out.push_back(0); // 1025 bytes at least
    return out;
}

std::string AddressText(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

// Text and newline go out in one call, so that another thread's output cannot get between them,
// and the flush lets a reader on a pipe see the line at once.
void PrintLine(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Prints the records of one datagram; returns the texts of its text records, for --echo.
std::vector<std::u16string> PrintDatagram(const unsigned char* bytes, size_t length, const sockaddr_in& from)
{
    PrintLine("received " + std::to_string(length) + " bytes from " + AddressText(from));
    std::vector<std::u16string> texts;
    size_t p = 0;
    while (p < length) {
        const unsigned char type = bytes[p];
        // Kept because p moves on: every stop line gives the offset of the record's type byte, not
        // of the place where reading failed.
        const size_t at = p;
        // Tested before the length, so an unknown type in the very last byte is reported as
        // unknown-type and not as cut-short. Texts decoded before a stop are still returned and
        // can be echoed.
        if (type > 1) {
            PrintLine("stop: unknown-type " + std::to_string(type) + " at " + std::to_string(at));
            return texts;
        }
        if (p + 3 > length) {
            PrintLine("stop: cut-short at " + std::to_string(at));
            return texts;
        }
        const size_t count = bytes[p + 1] | (static_cast<size_t>(bytes[p + 2]) << 8);
        p += 3;
        if (count == 0) {
            PrintLine("stop: zero-count at " + std::to_string(at));
            return texts;
        }
        // Must come before the copy loop, which reads count bytes without further checks.
        if (p + count > length) {
            PrintLine("stop: past-end at " + std::to_string(at));
            return texts;
        }
        std::u16string units;
        // Takes whole units only. With an odd count, p ends one byte before the claimed end, and
        // that byte is read as the type of the next record.
        for (size_t k = 0; k < count / 2; ++k, p += 2)
            units.push_back(static_cast<char16_t>(bytes[p] | (bytes[p + 1] << 8)));
        PrintLine(std::string(type == 0 ? "label: " : "text: ") + Printable(units));
        if (type == 1)
            texts.push_back(units);
    }
    return texts;
}

// Takes a dotted address only, no host name, and the port in host byte order. On false, out has
// been overwritten and must not be used.
bool ParseIpv4(const std::string& text, unsigned short port, sockaddr_in& out)
{
    out = sockaddr_in {};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    return inet_pton(AF_INET, text.c_str(), &out.sin_addr) == 1;
}

// Returns a UDP socket that the caller has to close, or -1 with nothing left open.
int BoundSocket(const sockaddr_in& local)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// --flood RATE/SECONDS: once the first datagram has been received, RATE messages a second for
// SECONDS seconds to the PC, texts "flood 1", "flood 2"... A summary line follows the last one.
struct Flood
{
    // 0 means that no flood was asked for; ParseFlood accepts 1 and above only.
    long rate = 0;
    long seconds = 0;
    bool started = false;
    bool done = false;
    // sent + failed is the number of messages tried so far; it gives the next message its number
    // and decides when the flood ends.
    long sent = 0;
    long failed = 0;
    std::chrono::steady_clock::time_point start;
    long Total() const { return rate * seconds; }
};

bool ParseFlood(const std::string& text, Flood& flood)
{
    const auto slash = text.find('/');
    if (slash == std::string::npos)
        return false;
    char* end = nullptr;
    flood.rate = std::strtol(text.c_str(), &end, 10);
    // The rate must end exactly at the slash. For "/10" nothing is converted and the test passes,
    // but the rate is 0 and the last line rejects it; an empty seconds part fails the same way.
    if (end != text.c_str() + slash)
        return false;
    flood.seconds = std::strtol(text.c_str() + slash + 1, &end, 10);
    return *end == '\0' && flood.rate > 0 && flood.rate <= 1000000 && flood.seconds > 0 && flood.seconds <= 3600;
}

struct Outgoing
{
    std::u16string text;
    std::optional<sockaddr_in> to; // empty: to the current peer
};

// Used by one thread only, so its members need no lock; the stop flag is the only thing shared
// with the outside.
class Peer
{
public:
    int Run(const VciOptions& options, const std::atomic<bool>& stop);

private:
    bool Configure(const VciOptions& options);
    void ReadSocket();
    void ReadInput();
    void SendPending();
    void SendFlood();

    std::u16string label_;
    Fault fault_ = Fault::kNone;
    bool echo_ = false;
    // Where texts without their own address go, with the port already set to kChatPort; empty
    // until --peer or a first datagram gives it.
    std::optional<sockaddr_in> peer_;
    bool fixedPeer_ = false;
    int receiving_ = -1;
    // The same descriptor as receiving_ unless --from is given, so Run must not close it twice.
    int sending_ = -1;
    bool inputOpen_ = true;
    // The typed line so far; it is kept between calls because one read may end in the middle of a
    // line.
    std::string inputLine_;
    std::deque<Outgoing> pending_;
    Flood flood_;
    // Set by any datagram, even one that does not decode. SendFlood needs it besides peer_, since
    // --peer fills peer_ before anything has arrived.
    bool received_ = false;
};

// Reports the first problem on standard error and returns false. It may then leave receiving_
// open, which Run closes.
bool Peer::Configure(const VciOptions& options)
{
    auto fail = [](const std::string& message) {
        std::fprintf(stderr, "vci-standin: %s\n", message.c_str());
        return false;
    };
    const auto addr = options.Value("--addr");
    if (!addr)
        return fail("the chat needs --addr A/PREFIX");
    sockaddr_in local {};
    // Without a slash, rfind gives npos and the whole value is taken as the address.
    const std::string address = addr->substr(0, addr->rfind('/'));
    if (!ParseIpv4(address, kChatPort, local))
        return fail("bad address in --addr: " + *addr);
    if (auto peer = options.Value("--peer")) {
        sockaddr_in to {};
        if (!ParseIpv4(*peer, kChatPort, to))
            return fail("bad address in --peer: " + *peer);
        peer_ = to;
        fixedPeer_ = true;
    }
    if (auto fault = options.Value("--chat-fault")) {
        auto parsed = ParseFault(*fault);
        if (!parsed)
            return fail("unknown --chat-fault " + *fault
                        + " (zero-count, past-end, odd-count, unknown-type, oversize)");
        fault_ = *parsed;
    }
    label_ = FromUtf8(options.Value("--chat-label").value_or(options.Value("--label").value_or("vci")));
    // Checked once here, because BuildMessage writes the label into each datagram and its byte
    // count must fit 16 bits.
    if (label_.size() > kMaxUnits)
        return fail("the label is longer than 32767 UTF-16 units");
    echo_ = options.Flag("--echo");
    if (auto flood = options.Value("--flood"); flood && !ParseFlood(*flood, flood_))
        return fail("bad --flood " + *flood + " (RATE/SECONDS, e.g. 10000/10)");

    receiving_ = BoundSocket(local);
    if (receiving_ < 0)
        return fail("cannot bind the chat port " + AddressText(local));
    sending_ = receiving_;
    if (auto from = options.Value("--from")) {
        sockaddr_in source {};
        // Port 0 lets the system choose the source port, so datagrams sent with --from do not come
        // from the chat port.
        if (!ParseIpv4(*from, 0, source))
            return fail("bad address in --from: " + *from);
        sending_ = BoundSocket(source);
        if (sending_ < 0)
            return fail("cannot bind --from " + *from);
    }
    // Queued without an address: SendPending looks up the peer when it sends, so these wait until
    // one is known.
    for (const auto& say : options.Values("--say"))
        pending_.push_back({FromUtf8(say), std::nullopt});
    PrintLine("chat listening on " + AddressText(local));
    return true;
}

void Peer::ReadSocket()
{
    // Bounded: whatever is left is read at the next poll.
    for (int reads = 0; reads < 64; ++reads) {
        // Larger than any UDP payload over IPv4, so no datagram is cut.
        unsigned char buffer[65536];
        sockaddr_in from {};
        socklen_t length = sizeof from;
        const ssize_t got
            = recvfrom(receiving_, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
        // MSG_DONTWAIT makes the call fail once the queue is empty, which is the usual way out of
        // the loop. An empty datagram gives 0 and still counts as received.
        if (got < 0)
            return;
        received_ = true;
        auto texts = PrintDatagram(buffer, static_cast<size_t>(got), from);
        sockaddr_in source = from;
        // Answers go to the chat port of the sender, whatever port the datagram came from.
        source.sin_port = htons(kChatPort);
        if (!fixedPeer_)
            peer_ = source;
        // An echo keeps its own address, so it returns to its sender even when --peer names
        // another PC.
        if (echo_)
            for (auto& text : texts)
                pending_.push_back({std::move(text), source});
    }
}

void Peer::ReadInput()
{
    char chunk[4096];
    const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
    if (got <= 0) {
        inputOpen_ = false;
        return;
    }
    for (ssize_t i = 0; i < got; ++i) {
        if (chunk[i] == '\n') {
            pending_.push_back({FromUtf8(inputLine_), std::nullopt});
            inputLine_.clear();
        } else if (chunk[i] != '\r') {
            inputLine_.push_back(chunk[i]);
        }
    }
}

void Peer::SendPending()
{
    while (!pending_.empty()) {
        Outgoing& next = pending_.front();
        // Stopping here, not skipping the entry, keeps the texts in the order they were queued.
        if (!next.to && !peer_)
            return; // the PC is not known yet
        // Copied before pop_front, which destroys the entry that next refers to.
        const sockaddr_in to = next.to ? *next.to : *peer_;
        if (next.text.size() > kMaxUnits) {
            PrintLine("refused: text longer than 32767 UTF-16 units");
        } else {
            auto datagram = BuildMessage(label_, next.text, fault_);
            if (sendto(sending_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to)
                >= 0)
                PrintLine("sent " + std::to_string(datagram.size()) + " bytes to " + AddressText(to));
            else
                PrintLine("send failed to " + AddressText(to));
        }
        // Removed after a failed or refused send too, so one bad message cannot hold up the rest.
        pending_.pop_front();
    }
}

// Sends the messages that are due by now, in bursts of at most a tenth of a second's worth, so that
// the loop still reads its socket and input between them.
void Peer::SendFlood()
{
    // Runs from the first pass after a datagram came in, until the flood is done.
    if (flood_.rate == 0 || flood_.done || !received_ || !peer_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!flood_.started) {
        flood_.started = true;
        flood_.start = now;
    }
    const double elapsed = std::chrono::duration<double>(now - flood_.start).count();
    // The 1 makes the first message due at once. For 10000/10, 501 messages are due after 0.05 s,
    // and the total of 100000 is the limit.
    const long due = std::min(flood_.Total(), static_cast<long>(elapsed * static_cast<double>(flood_.rate)) + 1);
    // At 10000 a second a burst is 1000 messages; below 10 a second the division gives 0, so at
    // least one is allowed. What a burst leaves over is made up in later passes.
    const long burst = std::max(1L, flood_.rate / 10);
    for (long k = 0; flood_.sent + flood_.failed < due && k < burst; ++k) {
        const long number = flood_.sent + flood_.failed + 1;
        const std::string text = "flood " + std::to_string(number);
        // Widening each char to a unit is enough here, because the text is plain ASCII.
        auto datagram = BuildMessage(label_, std::u16string(text.begin(), text.end()), fault_);
        if (sendto(sending_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&*peer_),
                   sizeof *peer_)
            >= 0)
            ++flood_.sent;
        else
            ++flood_.failed;
    }
    if (flood_.sent + flood_.failed >= flood_.Total()) {
        flood_.done = true;
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - flood_.start).count();
        char line[160];
        std::snprintf(line, sizeof line, "flood sent %ld datagrams (%ld failed) to %s in %.2f s", flood_.sent,
                      flood_.failed, AddressText(*peer_).c_str(), took);
        PrintLine(line);
    }
}

int Peer::Run(const VciOptions& options, const std::atomic<bool>& stop)
{
    // Reading a terminal from the background must not stop the process; it reads as end of input.
    std::signal(SIGTTIN, SIG_IGN);
    // sending_ is either the same socket or -1 after a failure, so closing receiving_ is enough.
    if (!Configure(options)) {
        if (receiving_ >= 0)
            close(receiving_);
        return 2;
    }
    while (!stop.load()) {
        SendPending();
        SendFlood();
        const bool flooding = flood_.started && !flood_.done;
        pollfd fds[2] = {{receiving_, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        // While flooding it waits 1 ms at most, so that the next messages go out on time. Closed
        // input is left out, since it would wake poll at once on every pass.
        const int ready = poll(fds, inputOpen_ ? 2 : 1, flooding ? 1 : kPollMs);
        // Covers the timeout and an interrupted call; both go back to check stop and the queues.
        if (ready <= 0)
            continue;
        if (fds[0].revents & POLLIN)
            ReadSocket();
        // A closed pipe may report POLLHUP only, so that is read too and ReadInput sees the end of
        // input. POLLNVAL means that descriptor 0 is not open, so there is nothing to read.
        if (inputOpen_ && (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
            if (fds[1].revents & POLLNVAL)
                inputOpen_ = false;
            else
                ReadInput();
        }
    }
    if (sending_ != receiving_)
        close(sending_);
    close(receiving_);
    return 0;
}

} // namespace

namespace chat_peer {
// Each call starts with a new Peer, so nothing is carried over from an earlier run.
int Run(const VciOptions& options, const std::atomic<bool>& stop)
{
    Peer peer;
    return peer.Run(options, stop);
}
} // namespace chat_peer

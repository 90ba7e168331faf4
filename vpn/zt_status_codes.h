#pragma once
// Status codes of the network operations, and the one place that words them for people.
//
// A positive code is the HTTP status the service answered (200 success). 404 is also produced
// locally when a network number cannot be expanded into an ID (no usable planet file). Negative
// codes are failures below HTTP or local refusals: no request reached the service's handler, or
// its answer could not be used. They can never be mistaken for an HTTP status.

#include <string>

// Nothing accepts connections on the service's port (connection refused).
constexpr int kZtStatusNoService = -1;
// The connection was not established within the call's deadline.
constexpr int kZtStatusConnectTimeout = -2;
// The service accepted the connection but gave no whole answer within the call's deadline.
constexpr int kZtStatusReadTimeout = -3;
// The connection was closed or reset before a whole answer arrived, or the answer is not HTTP.
constexpr int kZtStatusConnectionLost = -4;
// Status 200, but the body is not JSON, nests too deep, is not the record's shape, or lacks what
// the record must hold (the node's address, the ID of the network asked for).
constexpr int kZtStatusBadAnswer = -5;
// The network ID is not 16 hexadecimal digits; nothing was sent.
constexpr int kZtStatusBadNetworkId = -6;
// Any other failure of the HTTP layer.
constexpr int kZtStatusRequestFailed = -8;
// The answer's body is larger than the cap (4 MiB); it was not read further.
constexpr int kZtStatusBodyTooLarge = -9;
// The service refused the call (401) and no token file could be read: the token is missing, not
// wrong. The detail names the files tried.
constexpr int kZtStatusTokenUnreadable = -10;
// A network number must be exactly eight decimal digits; nothing was sent.
constexpr int kZtStatusBadNetworkNumber = -11;
// The service reported the network "OK" but gave this computer no address in it.
constexpr int kZtStatusNoAddress = -12;
// The call was given up: its caller is closing (see ZTNetworkManager::SetCancelCheck).
constexpr int kZtStatusCancelled = -13;
// The service reported the network "OK" and gave this computer only IPv6 addresses in it.
constexpr int kZtStatusNoIPv4Address = -14;
// Status 200 with a readable answer that says the operation failed (leaving: "result" false).
constexpr int kZtStatusRefusedInAnswer = -15;

// The sentences that word the codes, one per cause a person can act on. A text source gives the
// sentence of each in the language in use; the English source is built in.
enum class StatusText {
    kSuccess,
    kNoService, // nothing listens on the service's port: is the service running?
    kConnectTimeout, // no connection within the deadline
    kNoAnswer, // connected, but no whole answer within the deadline
    kConnectionLost, // closed, reset, or not HTTP
    kBadAnswer, // an answer that cannot be read
    kBodyTooLarge, // an answer larger than any real one
    kTokenRefused, // 401: the token is stale or not this service's
    kTokenUnreadable, // no token file could be read
    kBadNetworkId, // not 16 hexadecimal digits
    kBadNetworkNumber, // not exactly eight decimal digits
    kNoAddress, // up, but no address for this computer
    kNoIPv4Address, // up, but only IPv6 addresses: vehicle interfaces are reached over IPv4
    kNotFound, // 404: the network is not joined, or the planet file cannot be used
    kServiceFailed, // any other HTTP status
    kCancelled, // given up: the program is closing
    kRequestFailed, // any other failure below HTTP
};

class StatusTextSource
{
public:
    virtual ~StatusTextSource() = default;
    // The sentence, UTF-8, without the detail and the code (DescribeStatus adds those).
    virtual std::string Text(StatusText which) const = 0;
};

const StatusTextSource& EnglishStatusTexts();

// Which sentence words a status code.
StatusText StatusTextOf(int code);

// "<sentence> [<detail>] (<code>)", the detail left out when empty; for a success the sentence
// alone. detail is what the failed call said about itself (ZTNetworkManager::lastFailureReason):
// the address it could not reach, the token files tried, the layer's own words.
std::string DescribeStatus(int code, const std::string& detail = {},
                           const StatusTextSource& texts = EnglishStatusTexts());

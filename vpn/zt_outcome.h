#pragma once
// What a network operation on the local service came to: one value per call, carrying the kind of
// failure, the HTTP status where the service answered, and what the failure names. Nothing about a
// call is kept beside it; the caller words it (vpn/zt_status_codes.h, session/status_texts.h).

#include <string>

#include "platform/http_request_executor.h"

enum class ZtFailure {
    kNone, // success: the service answered 200 and the answer is the record asked for
    // No usable answer arrived (the HTTP layer).
    kNoService, // nothing accepts connections on the service's port
    kConnectTimeout, // no connection within the call's deadline
    kNoAnswer, // connected, but no whole answer within the call's deadline
    kConnectionLost, // closed or reset before a whole answer, or the answer is not HTTP
    kBodyTooLarge, // the answer's body is larger than the cap
    kCancelled, // given up: the caller is closing
    kRequestFailed, // any other failure of the HTTP layer
    // The service answered with a status other than 200.
    kTokenRefused, // 401 with a token read from a file: stale, or another service's
    kTokenUnreadable, // 401 and no token file could be read: the token is missing, not wrong
    kNotFound, // 404: the service does not know the network (not joined)
    kServiceFailed, // any other status
    // Status 200, but the answer cannot be used.
    kBadAnswer, // not JSON, too deep, not the record's shape, or not the record asked for
    kRefusedInAnswer, // readable, and it says the operation failed (leaving: "result" false)
    // Refused here; nothing was sent.
    kBadNetworkId, // not 16 hexadecimal digits
    kBadNetworkNumber, // not exactly eight decimal digits
    kNoPlanet, // no usable planet file: a network number cannot be expanded into an ID
    // The network is up but cannot be used.
    kNoAddress, // no address for this computer
    kNoIPv4Address, // only IPv6 addresses: vehicle interfaces are reached over IPv4
};

struct ZtOutcome
{
    ZtFailure failure = ZtFailure::kNone;
    int httpStatus = 0; // the status the service answered with; 0 when no answer arrived
    // What the failure names, when it names something a person can check: the service's address
    // (kNoService, kConnectTimeout), the token files tried (kTokenUnreadable), the planet file
    // (kNoPlanet), the text refused (kBadNetworkNumber), the network (kRefusedInAnswer).
    std::string subject;
    // The failing layer's own words, in English, for rdiag and support; empty when the kind and
    // the subject say it all.
    std::string reason;

    bool Ok() const { return failure == ZtFailure::kNone; }

    static ZtOutcome Success() { return ZtOutcome {ZtFailure::kNone, 200, {}, {}}; }
    static ZtOutcome Failed(ZtFailure failure, std::string subject = {}, std::string reason = {})
    {
        return ZtOutcome {failure, 0, std::move(subject), std::move(reason)};
    }

    bool operator==(const ZtOutcome&) const = default;
};

// The one table from what the HTTP layer gave to an outcome, before any body is read: each
// executor failure its kind, 200 success, 401 kTokenRefused (kTokenUnreadable when tokenRead is
// false), 404 kNotFound, any other status kServiceFailed. The status is kept wherever one arrived;
// the layer's reason goes along.
ZtOutcome OutcomeOfResponse(const HttpResponse& response, bool tokenRead = true);

// The service no longer serves this program: nothing listens on its port, or it refuses the token.
// The session goes back to watching for it.
bool SaysServiceIsGone(const ZtOutcome& outcome);

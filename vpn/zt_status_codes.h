#pragma once
// The codes that stand for outcomes in texts for support, and the one place that words outcomes
// for people.
//
// A positive code is the HTTP status the service answered (200 success, 401, 404, 500...). The
// program's own failures have negative codes: no request reached the service's handler, or its
// answer could not be used. No HTTP status can be mistaken for one of them.

#include <string>

#include "vpn/zt_outcome.h"

constexpr int kZtStatusNoService = -1;
constexpr int kZtStatusConnectTimeout = -2;
constexpr int kZtStatusReadTimeout = -3;
constexpr int kZtStatusConnectionLost = -4;
constexpr int kZtStatusBadAnswer = -5;
constexpr int kZtStatusBadNetworkId = -6;
constexpr int kZtStatusRequestFailed = -8;
constexpr int kZtStatusBodyTooLarge = -9;
constexpr int kZtStatusTokenUnreadable = -10;
constexpr int kZtStatusBadNetworkNumber = -11;
constexpr int kZtStatusNoAddress = -12;
constexpr int kZtStatusCancelled = -13;
constexpr int kZtStatusNoIPv4Address = -14;
constexpr int kZtStatusRefusedInAnswer = -15;
constexpr int kZtStatusNoPlanet = -16;

// The code of an outcome: 200 for success, the service's status for its failed answers
// (kTokenRefused, kNotFound, kServiceFailed), a negative code of the list above otherwise.
int OutcomeCode(const ZtOutcome& outcome);

// A source of the sentences that word the kinds of failure (ZtFailure::kNone: success), one
// sentence per kind, in the language in use; the English source is built in.
class StatusTextSource
{
public:
    virtual ~StatusTextSource() = default;
    // The sentence, UTF-8, without the detail and the code (DescribeStatus adds those).
    virtual std::string Text(ZtFailure which) const = 0;
};

const StatusTextSource& EnglishStatusTexts();

// Every kind, for tables that walk them all.
inline constexpr ZtFailure kEveryZtFailure[] = {
    ZtFailure::kNone,           ZtFailure::kNoService,       ZtFailure::kConnectTimeout, ZtFailure::kNoAnswer,
    ZtFailure::kConnectionLost, ZtFailure::kBodyTooLarge,    ZtFailure::kCancelled,      ZtFailure::kRequestFailed,
    ZtFailure::kTokenRefused,   ZtFailure::kTokenUnreadable, ZtFailure::kNotFound,       ZtFailure::kServiceFailed,
    ZtFailure::kBadAnswer,      ZtFailure::kRefusedInAnswer, ZtFailure::kBadNetworkId,   ZtFailure::kBadNetworkNumber,
    ZtFailure::kNoPlanet,       ZtFailure::kNoAddress,       ZtFailure::kNoIPv4Address,
};

// "<sentence> [<reason>] (<code>)", the reason (the failing layer's own words) left out when
// empty; for a success the sentence alone. English by default: rdiag's words.
std::string DescribeStatus(const ZtOutcome& outcome, const StatusTextSource& texts = EnglishStatusTexts());

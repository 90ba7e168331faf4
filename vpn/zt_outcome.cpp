#include "vpn/zt_outcome.h"

namespace {

ZtFailure FailureOf(HttpFailure failure)
{
    switch (failure) {
    case HttpFailure::kNone:
        return ZtFailure::kNone;
    case HttpFailure::kConnectionRefused:
        return ZtFailure::kNoService;
    case HttpFailure::kConnectTimeout:
        return ZtFailure::kConnectTimeout;
    case HttpFailure::kDeadline:
        return ZtFailure::kNoAnswer;
    case HttpFailure::kConnectionLost:
        return ZtFailure::kConnectionLost;
    case HttpFailure::kBodyTooLarge:
        return ZtFailure::kBodyTooLarge;
    case HttpFailure::kCancelled:
        return ZtFailure::kCancelled;
    case HttpFailure::kOther:
        return ZtFailure::kRequestFailed;
    }
    return ZtFailure::kRequestFailed;
}

ZtFailure FailureOfStatus(int status, bool tokenRead)
{
    switch (status) {
    case 200:
        return ZtFailure::kNone;
    case 401:
        return tokenRead ? ZtFailure::kTokenRefused : ZtFailure::kTokenUnreadable;
    case 404:
        return ZtFailure::kNotFound;
    default:
        return ZtFailure::kServiceFailed;
    }
}

} // namespace

ZtOutcome OutcomeOfResponse(const HttpResponse& response, bool tokenRead)
{
    if (response.failure != HttpFailure::kNone)
        return ZtOutcome::Failed(FailureOf(response.failure), {}, response.reason);
    return ZtOutcome {FailureOfStatus(response.status, tokenRead), response.status, {}, {}};
}

bool SaysServiceIsGone(const ZtOutcome& outcome)
{
    switch (outcome.failure) {
    case ZtFailure::kNoService:
    case ZtFailure::kTokenRefused:
    case ZtFailure::kTokenUnreadable:
        return true;
    default:
        return false;
    }
}

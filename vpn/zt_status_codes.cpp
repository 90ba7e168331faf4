#include "vpn/zt_status_codes.h"

namespace {

class EnglishTexts : public StatusTextSource
{
public:
    std::string Text(ZtFailure which) const override
    {
        switch (which) {
        case ZtFailure::kNone:
            return "Success";
        case ZtFailure::kNoService:
            return "No ZeroTier service is listening; is ZeroTier One running?";
        case ZtFailure::kConnectTimeout:
            return "The ZeroTier service could not be reached in time; is it running and not stuck?";
        case ZtFailure::kNoAnswer:
            return "The ZeroTier service did not answer in time; try again, or restart the service";
        case ZtFailure::kConnectionLost:
            return "The ZeroTier service broke off the answer; try again, or restart the service";
        case ZtFailure::kBadAnswer:
            return "The ZeroTier service's answer could not be read; check the service's version";
        case ZtFailure::kBodyTooLarge:
            return "The ZeroTier service's answer was far too large and was cut off";
        case ZtFailure::kTokenRefused:
            return "The ZeroTier service refused the token; the token file is stale or belongs to another service";
        case ZtFailure::kTokenUnreadable:
            return "The ZeroTier service's token file could not be read; run as administrator (root), or copy "
                   "the token to your own token file";
        case ZtFailure::kBadNetworkId:
            return "The network ID is malformed (16 hexadecimal digits expected)";
        case ZtFailure::kBadNetworkNumber:
            return "The network number must be exactly eight decimal digits";
        case ZtFailure::kNoPlanet:
            return "The network ID cannot be formed: the ZeroTier planet file cannot be used";
        case ZtFailure::kNoAddress:
            return "The network is up but gave this computer no address; ask the network's administrator";
        case ZtFailure::kNoIPv4Address:
            return "This network gives the PC no IPv4 address; vehicle interfaces are reached over IPv4";
        case ZtFailure::kNotFound:
            return "The network was not found (the ZeroTier service has not joined it)";
        case ZtFailure::kServiceFailed:
            return "The ZeroTier service answered with a failure";
        case ZtFailure::kRefusedInAnswer:
            return "The ZeroTier service did not carry out the request";
        case ZtFailure::kCancelled:
            return "The request to the ZeroTier service was given up because the program is closing";
        case ZtFailure::kRequestFailed:
            return "The request to the ZeroTier service failed";
        }
        return "The request to the ZeroTier service failed";
    }
};

} // namespace

const StatusTextSource& EnglishStatusTexts()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid as a default argument and for callers that hold on to it.
    static const EnglishTexts kTexts;
    return kTexts;
}

int OutcomeCode(const ZtOutcome& outcome)
{
    switch (outcome.failure) {
    case ZtFailure::kNone:
        return 200;
    case ZtFailure::kTokenRefused:
    case ZtFailure::kNotFound:
    case ZtFailure::kServiceFailed:
        return outcome.httpStatus;
    case ZtFailure::kNoService:
        return kZtStatusNoService;
    case ZtFailure::kConnectTimeout:
        return kZtStatusConnectTimeout;
    case ZtFailure::kNoAnswer:
        return kZtStatusReadTimeout;
    case ZtFailure::kConnectionLost:
        return kZtStatusConnectionLost;
    case ZtFailure::kBodyTooLarge:
        return kZtStatusBodyTooLarge;
    case ZtFailure::kCancelled:
        return kZtStatusCancelled;
    case ZtFailure::kRequestFailed:
        return kZtStatusRequestFailed;
    case ZtFailure::kTokenUnreadable:
        return kZtStatusTokenUnreadable;
    case ZtFailure::kBadAnswer:
        return kZtStatusBadAnswer;
    case ZtFailure::kRefusedInAnswer:
        return kZtStatusRefusedInAnswer;
    case ZtFailure::kBadNetworkId:
        return kZtStatusBadNetworkId;
    case ZtFailure::kBadNetworkNumber:
        return kZtStatusBadNetworkNumber;
    case ZtFailure::kNoPlanet:
        return kZtStatusNoPlanet;
    case ZtFailure::kNoAddress:
        return kZtStatusNoAddress;
    case ZtFailure::kNoIPv4Address:
        return kZtStatusNoIPv4Address;
    }
    return kZtStatusRequestFailed;
}

std::string DescribeStatus(const ZtOutcome& outcome, const StatusTextSource& texts)
{
    std::string text = texts.Text(outcome.failure);
    if (outcome.Ok())
        return text;
    if (!outcome.reason.empty())
        text += " [" + outcome.reason + "]";
    return text + " (" + std::to_string(OutcomeCode(outcome)) + ")";
}

#include "vpn/zt_status_codes.h"

namespace {

class EnglishTexts : public StatusTextSource
{
public:
    std::string Text(StatusText which) const override
    {
        switch (which) {
        case StatusText::kSuccess:
            return "Success";
        case StatusText::kNoService:
            return "No ZeroTier service is listening; is ZeroTier One running?";
        case StatusText::kConnectTimeout:
            return "The ZeroTier service could not be reached in time; is it running and not stuck?";
        case StatusText::kNoAnswer:
            return "The ZeroTier service did not answer in time; try again, or restart the service";
        case StatusText::kConnectionLost:
            return "The ZeroTier service broke off the answer; try again, or restart the service";
        case StatusText::kBadAnswer:
            return "The ZeroTier service's answer could not be read; check the service's version";
        case StatusText::kBodyTooLarge:
            return "The ZeroTier service's answer was far too large and was cut off";
        case StatusText::kTokenRefused:
            return "The ZeroTier service refused the token; the token file is stale or belongs to another service";
        case StatusText::kTokenUnreadable:
            return "The ZeroTier service's token file could not be read; run as administrator (root), or copy "
                   "the token to your own token file";
        case StatusText::kBadNetworkId:
            return "The network ID is malformed (16 hexadecimal digits expected)";
        case StatusText::kBadNetworkNumber:
            return "The network number must be exactly eight decimal digits";
        case StatusText::kNoAddress:
            return "The network is up but gave this computer no address; ask the network's administrator";
        case StatusText::kNoIPv4Address:
            return "This network gives the PC no IPv4 address; vehicle interfaces are reached over IPv4";
        case StatusText::kNotFound:
            return "The network was not found (not joined, or the planet file cannot be used)";
        case StatusText::kServiceFailed:
            return "The ZeroTier service answered with a failure";
        case StatusText::kCancelled:
            return "The request to the ZeroTier service was given up because the program is closing";
        case StatusText::kRequestFailed:
            return "The request to the ZeroTier service failed";
        }
        return "The request to the ZeroTier service failed";
    }
};

} // namespace

const StatusTextSource& EnglishStatusTexts()
{
    static const EnglishTexts kTexts;
    return kTexts;
}

StatusText StatusTextOf(int code)
{
    switch (code) {
    case 200:
        return StatusText::kSuccess;
    case 401:
        return StatusText::kTokenRefused;
    case 404:
        return StatusText::kNotFound;
    case kZtStatusNoService:
        return StatusText::kNoService;
    case kZtStatusConnectTimeout:
        return StatusText::kConnectTimeout;
    case kZtStatusReadTimeout:
        return StatusText::kNoAnswer;
    case kZtStatusConnectionLost:
        return StatusText::kConnectionLost;
    case kZtStatusBadAnswer:
        return StatusText::kBadAnswer;
    case kZtStatusBadNetworkId:
        return StatusText::kBadNetworkId;
    case kZtStatusBodyTooLarge:
        return StatusText::kBodyTooLarge;
    case kZtStatusTokenUnreadable:
        return StatusText::kTokenUnreadable;
    case kZtStatusBadNetworkNumber:
        return StatusText::kBadNetworkNumber;
    case kZtStatusNoAddress:
        return StatusText::kNoAddress;
    case kZtStatusCancelled:
        return StatusText::kCancelled;
    case kZtStatusNoIPv4Address:
        return StatusText::kNoIPv4Address;
    case kZtStatusRefusedInAnswer:
        return StatusText::kServiceFailed;
    default:
        return code > 0 ? StatusText::kServiceFailed : StatusText::kRequestFailed;
    }
}

std::string DescribeStatus(int code, const std::string& detail, const StatusTextSource& texts)
{
    std::string text = texts.Text(StatusTextOf(code));
    if (code == 200)
        return text;
    if (!detail.empty())
        text += " [" + detail + "]";
    return text + " (" + std::to_string(code) + ")";
}

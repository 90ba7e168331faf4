#include "vpn/zt_status_codes.h"

const char* DescribeStatus(int code)
{
    switch (code) {
    case 200:
        return "success";
    case 400:
        return "the service rejected the request";
    case 401:
        return "the service refused the token (token file missing, unreadable or stale)";
    case 403:
        return "the service refused the request";
    case 404:
        return "not found (network not joined, or no usable planet file to expand the number)";
    case 500:
        return "the service reported an internal error";
    case kZtStatusNoService:
        return "no service is listening on the API port";
    case kZtStatusConnectTimeout:
        return "no connection to the service within the deadline";
    case kZtStatusReadTimeout:
        return "the service did not answer within the deadline";
    case kZtStatusConnectionLost:
        return "the connection was closed or reset, or the answer was not HTTP";
    case kZtStatusBadAnswer:
        return "the service's answer could not be decoded";
    case kZtStatusBadNetworkId:
        return "the network ID is not 16 hexadecimal digits; nothing was sent";
    case kZtStatusBodyTooLarge:
        return "the service's answer is larger than any real answer; it was cut off";
    case kZtStatusRequestFailed:
        return "the request failed below HTTP";
    default:
        return code >= 100 && code < 600 ? "the service answered with a failure status" : "unknown status";
    }
}

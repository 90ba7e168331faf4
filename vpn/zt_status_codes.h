#pragma once
// Status codes of the network operations. A positive code is the HTTP status the service answered
// (200 success). 404 is also produced locally when a network number cannot be expanded into an ID.
// Negative codes are failures below HTTP or local refusals; no request reached the service's
// handler, or its answer could not be used. They can never be mistaken for an HTTP status.

// Nothing accepts connections on the service's port (connection refused).
constexpr int kZtStatusNoService = -1;
// The connection was not established within the call's deadline.
constexpr int kZtStatusConnectTimeout = -2;
// The service accepted the connection but gave no whole answer within the call's deadline.
constexpr int kZtStatusReadTimeout = -3;
// The connection was closed or reset before a whole answer arrived, or the answer is not HTTP.
constexpr int kZtStatusConnectionLost = -4;
// Status 200, but the body is not JSON, is JSON null, or does not fit the record (wrong types).
constexpr int kZtStatusBadAnswer = -5;
// The network ID is not 16 hexadecimal digits; nothing was sent.
constexpr int kZtStatusBadNetworkId = -6;
// Any other failure of the HTTP layer.
constexpr int kZtStatusRequestFailed = -8;
// The answer's body is larger than the cap (4 MiB); it was not read further.
constexpr int kZtStatusBodyTooLarge = -9;

// A short English description of a status code, for logs and rdiag. Never null.
const char* DescribeStatus(int code);

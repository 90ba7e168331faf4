#pragma once
// Faults below HTTP, played from inside a request handler: the server library does not hand its
// connection to handlers, so the connection is found among the process's sockets by its two ports.

#include <chrono>
#include <functional>
#include <string>

// Writes raw bytes (may be empty) on the connection from the client's port to the server's port,
// then closes it with a reset. False when no such connection is found.
bool AbortConnection(int localPort, int remotePort, const std::string& rawBytes);

// True when the client has closed its side of that connection (or it is gone).
bool PeerClosed(int localPort, int remotePort);

// Writes head on that connection, then each piece that next() gives, one every interval, until
// next() gives nothing (the answer is whole: the connection is then closed for writing, which the
// client reads as its end), the client closes or stops reading for 5 s, keepGoing() turns false
// or 120 s pass (the connection is then reset). False when no such connection is found.
bool StreamThenAbort(int localPort, int remotePort, const std::string& head, const std::function<std::string()>& next,
                     std::chrono::milliseconds interval, const std::function<bool()>& keepGoing);

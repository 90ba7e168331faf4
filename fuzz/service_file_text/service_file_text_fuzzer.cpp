// The texts of the service's token and port files from arbitrary bytes: never crashes; the port is
// always usable and a plain decimal port comes back as itself; the token is a word of the text
// without blanks, and reading it again gives itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vpn/service_file_text.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    constexpr int kFallback = 9993;
    const int port = PortFromText(text, kFallback);
    Check(port >= 1 && port <= 65535);
    Check(PortFromText(std::to_string(port) + "\n", kFallback) == port);

    const std::string token = TokenFromText(text);
    Check(token.size() <= text.size());
    Check(text.find(token) != std::string::npos);
    Check(token.find_first_of(" \t\n\r\v\f") == std::string::npos);
    Check(TokenFromText(" " + token + "\n") == token);
    return 0;
}

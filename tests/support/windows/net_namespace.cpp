// The namespace and child-process helpers in the Windows build. Network namespaces and Linux
// children belong to the Linux side: under Wine a test asks NamespaceUnavailableReason() and skips
// with its answer; the stand-ins a Windows test needs come from ZtStandinProcess.
#include "tests/support/net_namespace.h"

#include <cstdlib>

namespace rd_test {

namespace {
    const char* const kNotHere = "network namespaces and Linux child processes are not available to a Windows test";
}

std::string NamespaceUnavailableReason()
{
    return kNotHere;
}

std::string BinDir()
{
    const char* dir = std::getenv("RD_HOST_BIN_DIR");
    return dir != nullptr ? dir : ".";
}

ChildProcess::~ChildProcess() = default;

bool ChildProcess::Start(const std::vector<std::string>&, const std::string&, std::string* error)
{
    if (error != nullptr)
        *error = kNotHere;
    return false;
}

bool ChildProcess::Running()
{
    return false;
}

bool ChildProcess::ReadLine(std::string&, int)
{
    return false;
}

bool ChildProcess::WaitForLine(const std::string&, int, std::string*)
{
    return false;
}

const std::vector<std::string>& ChildProcess::DrainLines(int)
{
    return lines_;
}

int ChildProcess::Stop(int)
{
    return -1;
}

NetNamespacePair::~NetNamespacePair() = default;

bool NetNamespacePair::Create(std::string* error)
{
    if (error != nullptr)
        *error = kNotHere;
    return false;
}

std::string NetNamespacePair::AddRemote(const std::string&, const std::string&, const std::string&, std::string* error)
{
    if (error != nullptr)
        *error = kNotHere;
    return {};
}

bool NetNamespacePair::Ip(const std::string&, const std::vector<std::string>&, std::string* error)
{
    if (error != nullptr)
        *error = kNotHere;
    return false;
}

ChildProcess& NetNamespacePair::Start(const std::string&, const std::vector<std::string>&)
{
    return NewProcess();
}

ChildProcess& NetNamespacePair::NewProcess()
{
    processes_.emplace_back();
    return processes_.back();
}

void NetNamespacePair::Destroy() { }

NetNamespaceEntry::NetNamespaceEntry(const std::string&)
    : error_(kNotHere)
{
}

NetNamespaceEntry::~NetNamespaceEntry() = default;

IsolatedLoopback::IsolatedLoopback() = default;
IsolatedLoopback::~IsolatedLoopback() = default;

bool RunCommand(const std::vector<std::string>&, int, std::string* output)
{
    if (output != nullptr)
        *output = kNotHere;
    return false;
}

} // namespace rd_test

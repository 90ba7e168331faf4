// NetNamespacePair on both builds: made of `ip` commands (RunCommand) and child processes, which
// each build provides in its own way.
#include "tests/support/net_namespace.h"

namespace rd_test {

NetNamespacePair::~NetNamespacePair()
{
    Destroy();
}

bool NetNamespacePair::Ip(const std::string& netns, const std::vector<std::string>& args, std::string* error)
{
    std::vector<std::string> argv = {"ip", "-n", netns};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string output;
    if (RunCommand(argv, 5000, &output))
        return true;
    // RunCommand collects standard error too, so the text holds the whole command followed by what
    // ip itself complained about.
    if (error != nullptr) {
        *error = "failed:";
        for (const auto& arg : argv)
            *error += " " + arg;
        *error += ": " + output;
    }
    return false;
}

bool NetNamespacePair::Create(std::string* error)
{
    // A second Create replaces the first pair: its processes are stopped and references returned
    // by Start() or NewProcess() become invalid.
    Destroy();
    std::string base = NewNamespaceBase();
    std::string pc = OwnNetworkNamespace();
    std::string remote = base + "vci";
    std::string output;
    if (!pc.empty()) {
        ownPc_ = true;
    } else {
        pc = base + "pc";
        if (!RunCommand({"ip", "netns", "add", pc}, 5000, &output)) {
            if (error != nullptr)
                *error = "ip netns add " + pc + ": " + output;
            return false;
        }
    }
    // Each name is stored only once its namespace exists, so a Destroy() after a failed step
    // removes just what was made.
    pc_ = pc;
    if (!RunCommand({"ip", "netns", "add", remote}, 5000, &output)) {
        if (error != nullptr)
            *error = "ip netns add " + remote + ": " + output;
        Destroy();
        return false;
    }
    remote_ = remote;
    std::string pcAddr = std::string(kPcAddress) + "/24";
    std::string remoteAddr = std::string(kRemoteAddress) + "/24";
    // The peer is created directly inside the remote namespace, so eth0 can't clash with an
    // interface of that name on the PC side.
    bool ok = Ip(pc_, {"link", "add", kPcInterface, "type", "veth", "peer", "name", kRemoteInterface, "netns", remote_},
                 error);
    // Noted before the remaining steps, so that Destroy() also removes the link from a kept PC
    // namespace when one of them fails.
    if (ok)
        pcLinks_.push_back(kPcInterface);
    // The first failure skips the rest and leaves its own message in error. Routes come after "up"
    // because the kernel refuses them on an interface that is down.
    ok = ok && Ip(pc_, {"addr", "add", pcAddr, "dev", kPcInterface}, error)
        && Ip(remote_, {"addr", "add", remoteAddr, "dev", kRemoteInterface}, error)
        && Ip(pc_, {"link", "set", kPcInterface, "up", "multicast", "on"}, error)
        && Ip(remote_, {"link", "set", kRemoteInterface, "up", "multicast", "on"}, error)
        && Ip(pc_, {"link", "set", "lo", "up"}, error) && Ip(remote_, {"link", "set", "lo", "up"}, error)
        && Ip(pc_, {"route", "add", "224.0.0.0/4", "dev", kPcInterface}, error)
        && Ip(remote_, {"route", "add", "224.0.0.0/4", "dev", kRemoteInterface}, error);
    if (!ok)
        Destroy();
    return ok;
}

std::string NetNamespacePair::AddRemote(const std::string& pcInterface, const std::string& pcCidr,
                                        const std::string& remoteCidr, std::string* error)
{
    if (pc_.empty()) {
        if (error != nullptr)
            *error = "Create() first";
        return {};
    }
    // Numbers start at 2, the first pair's remote being number one: "rdt4211n0vci" is followed by
    // "rdt4211n0vci2", then "rdt4211n0vci3".
    std::string name = remote_ + std::to_string(extraRemotes_.size() + 2);
    std::string output;
    if (!RunCommand({"ip", "netns", "add", name}, 5000, &output)) {
        if (error != nullptr)
            *error = "ip netns add " + name + ": " + output;
        return {};
    }
    // Listed even if the set-up below fails, so Destroy() still deletes the namespace and the next
    // call takes a new number.
    extraRemotes_.push_back(name);
    bool ok
        = Ip(pc_, {"link", "add", pcInterface, "type", "veth", "peer", "name", kRemoteInterface, "netns", name}, error);
    if (ok)
        pcLinks_.push_back(pcInterface);
    ok = ok && Ip(pc_, {"addr", "add", pcCidr, "dev", pcInterface}, error)
        && Ip(name, {"addr", "add", remoteCidr, "dev", kRemoteInterface}, error)
        && Ip(pc_, {"link", "set", pcInterface, "up", "multicast", "on"}, error)
        && Ip(name, {"link", "set", kRemoteInterface, "up", "multicast", "on"}, error)
        && Ip(name, {"link", "set", "lo", "up"}, error)
        && Ip(name, {"route", "add", "224.0.0.0/4", "dev", kRemoteInterface}, error);
    return ok ? name : std::string();
}

ChildProcess& NetNamespacePair::Start(const std::string& netns, const std::vector<std::string>& argv)
{
    // A std::list never moves its elements, so references handed out earlier stay valid as more
    // processes are added, until Destroy() clears the list.
    processes_.emplace_back();
    processes_.back().Start(argv, netns);
    return processes_.back();
}

ChildProcess& NetNamespacePair::NewProcess()
{
    processes_.emplace_back();
    return processes_.back();
}

void NetNamespacePair::Destroy()
{
    // Processes go first because one still running inside would keep its namespace alive after the
    // name is deleted. They are stopped in turn, each with up to 2000 ms before SIGKILL.
    for (auto& process : processes_)
        process.Stop();
    processes_.clear();
    // A kept PC namespace loses its ends of the veth pairs at once: a namespace deleted by name
    // goes away later, in the kernel's own time, and its links with it.
    if (ownPc_)
        for (const auto& link : pcLinks_)
            RunCommand({"ip", "-n", pc_, "link", "del", link}, 5000);
    pcLinks_.clear();
    for (const auto& name : extraRemotes_)
        RunCommand({"ip", "netns", "del", name}, 5000);
    extraRemotes_.clear();
    if (!ownPc_ && !pc_.empty())
        RunCommand({"ip", "netns", "del", pc_}, 5000);
    // The emptied names make a repeated Destroy() do nothing and let AddRemote() see that there is
    // no pair.
    pc_.clear();
    ownPc_ = false;
    if (!remote_.empty())
        RunCommand({"ip", "netns", "del", remote_}, 5000);
    remote_.clear();
}

} // namespace rd_test

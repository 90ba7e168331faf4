#include "tests/support/real_zt_network.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace rd_test {

namespace fs = std::filesystem;

namespace {

    std::string SourceDir()
    {
        const char* dir = std::getenv("RD_SOURCE_DIR");
        return dir != nullptr && *dir != '\0' ? dir : ".";
    }

    bool IsExecutable(const std::string& path)
    {
        struct stat info
        {
        };
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
    }

} // namespace

std::string RealZtNetwork::ZeroTierBinary()
{
    if (const char* given = std::getenv("RD_ZEROTIER_ONE"); given != nullptr && *given != '\0') {
        // A relative path is taken from the repository, as CI gives it.
        fs::path path(given);
        if (path.is_relative())
            path = fs::path(SourceDir()) / path;
        return path.lexically_normal().string();
    }
    const char* pathList = std::getenv("PATH");
    std::stringstream dirs(pathList != nullptr ? pathList : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && IsExecutable(dir + "/zerotier-one"))
            return dir + "/zerotier-one";
    return {};
}

std::string RealZtNetwork::UnavailableReason()
{
    std::string binary = ZeroTierBinary();
    if (binary.empty())
        return "no ZeroTier One service to run: set RD_ZEROTIER_ONE to its binary or put zerotier-one on PATH";
    if (!IsExecutable(binary))
        return "RD_ZEROTIER_ONE names " + binary + ", which is not an executable file";
    if (std::string why = NamespaceUnavailableReason(); !why.empty())
        return why;
    if (::access("/dev/net/tun", R_OK | W_OK) != 0)
        return "the service needs /dev/net/tun, which is not here";
    if (!RunCommand({"curl", "--version"}, 3000))
        return "needs curl for the controller's calls";
    if (!RunCommand({"python3", "--version"}, 3000))
        return "needs python3 to write the private planet";
    return {};
}

RealZtNetwork::~RealZtNetwork()
{
    Stop();
}

std::string RealZtNetwork::Script() const
{
    return SourceDir() + "/scripts/real-zt-network.sh";
}

bool RealZtNetwork::Start(std::string* error, const std::string& runDir, const std::string& x11Dir)
{
    runDir_ = runDir;
    if (runDir_.empty()) {
        runDir_ = (fs::temp_directory_path() / ("rd-real-" + std::to_string(getpid()))).string();
        fs::remove_all(runDir_);
        ownRunDir_ = true;
    }
    fs::create_directories(runDir_);
    std::string why;
    std::vector<std::string> argv = {"/bin/bash",  Script(),         "hold",     runDir_,
                                     "--zerotier", ZeroTierBinary(), "--parent", std::to_string(getpid())};
    if (!x11Dir.empty()) {
        argv.push_back("--x11-dir");
        argv.push_back(x11Dir);
    }
    if (!holder_.Start(argv, {}, &why)) {
        *error = "cannot start the network script: " + why;
        return false;
    }
    std::string line;
    if (!holder_.WaitForLine("ready ", 90000, &line)) {
        *error = "the private ZeroTier network did not come up within 90 s (the script's error is above; records in "
            + runDir_ + ")";
        ownRunDir_ = false; // keep the records
        return false;
    }
    std::stringstream words(line.substr(line.find("ready ") + 6));
    words >> networkId_ >> pcNode_ >> vciNode_;
    return !networkId_.empty();
}

void RealZtNetwork::Stop()
{
    if (holder_.Pid() > 0)
        holder_.Stop(30000); // the script stops the nodes and deletes the namespaces
    if (ownRunDir_ && !runDir_.empty()) {
        std::error_code ignored;
        fs::remove_all(runDir_, ignored);
        ownRunDir_ = false;
    }
}

std::vector<std::string> RealZtNetwork::PcCommand(const std::vector<std::string>& argv) const
{
    std::vector<std::string> full = {"/bin/bash", Script(), "pc", runDir_};
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

std::vector<std::string> RealZtNetwork::VciCommand(const std::vector<std::string>& argv) const
{
    std::vector<std::string> full = {"/bin/bash", Script(), "vci", runDir_};
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

bool RealZtNetwork::RunInPc(const std::vector<std::string>& argv, int timeoutMs, std::string* output) const
{
    return RunCommand(PcCommand(argv), timeoutMs, output);
}

bool RealZtNetwork::Authorize(const std::string& member, bool authorized) const
{
    return RunCommand({"/bin/bash", Script(), "authorize", runDir_, member, authorized ? "true" : "false"}, 15000);
}

bool RealZtNetwork::Api(const std::string& node, const std::string& method, const std::string& path,
                        std::string* body) const
{
    return RunCommand({"/bin/bash", Script(), "api", runDir_, node, method, path}, 15000, body);
}

} // namespace rd_test

#include "session/session_log_file.h"

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <vector>

#include "platform/directory.h"
#include "platform/log_folder.h"
#include "platform/synch.h"
#include "platform/thread.h"

namespace {

constexpr wchar_t kFilePrefix[] = L"session-";
constexpr wchar_t kFileSuffix[] = L".log";
// Sessions started within the same second get "-2" ... on their names.
constexpr int kNameAttempts = 9;

bool IsSessionLogName(const std::wstring& name)
{
    const std::wstring prefix = kFilePrefix;
    const std::wstring suffix = kFileSuffix;
    return name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0
        && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

struct SessionLogFile::Shared
{
    std::mutex mutex; // guards what follows up to the writer's own part
    std::string queued;
    bool stopping = false;
    bool failed = false;
    std::function<void()> onFailure; // cleared by Stop; called with callbackMutex held
    std::mutex callbackMutex;

    HANDLE wake = nullptr; // auto reset: text was queued or the stop asked for
    FileWriter file; // the writer thread's, once it runs

    ~Shared()
    {
        if (wake != nullptr)
            CloseHandle(wake);
    }

    // Once, from whichever thread found the failure first.
    void Fail()
    {
        {
            std::lock_guard lock(mutex);
            if (failed)
                return;
            failed = true;
            queued.clear();
        }
        std::lock_guard lock(callbackMutex);
        if (onFailure)
            onFailure();
    }
};

SessionLogFile::SessionLogFile(std::wstring folder)
    : folder_(std::move(folder))
    , path_(folder_)
    , shared_(std::make_shared<Shared>())
{
}

SessionLogFile::~SessionLogFile()
{
    Stop(kStopDeadlineMs);
}

bool SessionLogFile::Start(const SYSTEMTIME& startTime, std::function<void()> onFailure)
{
    if (thread_ != nullptr)
        return true;
    {
        std::lock_guard lock(shared_->callbackMutex);
        shared_->onFailure = std::move(onFailure);
    }
    if (folder_.empty() || !CreateFolderWithParents(folder_)) {
        shared_->Fail();
        return false;
    }
    // The oldest go first: the names carry the start time, so their order is the sessions'.
    std::vector<std::wstring> kept;
    for (std::wstring& name : RegularFileNames(folder_))
        if (IsSessionLogName(name))
            kept.push_back(std::move(name));
    std::sort(kept.begin(), kept.end());
    for (size_t i = 0; i + kKeptFiles <= kept.size(); ++i)
        RemoveFile(folder_ + kPathSeparator + kept[i]);

    wchar_t stamp[32];
    swprintf(stamp, 32, L"%04u%02u%02u-%02u%02u%02u", static_cast<unsigned>(startTime.wYear),
             static_cast<unsigned>(startTime.wMonth), static_cast<unsigned>(startTime.wDay),
             static_cast<unsigned>(startTime.wHour), static_cast<unsigned>(startTime.wMinute),
             static_cast<unsigned>(startTime.wSecond));
    bool opened = false;
    for (int attempt = 1; attempt <= kNameAttempts && !opened; ++attempt) {
        std::wstring name = std::wstring(kFilePrefix) + stamp;
        if (attempt > 1)
            name += L"-" + std::to_wstring(attempt);
        path_ = folder_ + kPathSeparator + name + kFileSuffix;
        opened = shared_->file.Open(path_, FileWriter::Mode::kCreateNew);
    }
    shared_->wake = opened ? CreateEventW(nullptr, FALSE, FALSE, nullptr) : nullptr;
    if (shared_->wake != nullptr)
        thread_ = CreateThread(nullptr, 0, WriterThread, new std::shared_ptr<Shared>(shared_), 0, nullptr);
    if (thread_ == nullptr) {
        shared_->file.Close();
        shared_->Fail();
        return false;
    }
    return true;
}

void SessionLogFile::Append(const std::string& utf8Text)
{
    if (utf8Text.empty())
        return;
    bool behind = false;
    bool wake = false;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->failed || shared_->stopping || shared_->wake == nullptr)
            return;
        if (shared_->queued.size() + utf8Text.size() > kMaxQueuedBytes) {
            behind = true;
        } else {
            // Text already queued has its wake-up on the way: the writer takes the whole queue.
            wake = shared_->queued.empty();
            shared_->queued += utf8Text;
        }
    }
    if (behind)
        shared_->Fail();
    else if (wake)
        SetEvent(shared_->wake);
}

void SessionLogFile::Stop(DWORD deadlineMs)
{
    if (thread_ == nullptr) {
        std::lock_guard lock(shared_->callbackMutex);
        shared_->onFailure = nullptr;
        return;
    }
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    SetEvent(shared_->wake);
    // A writer stuck in the disk is left to end alone; it holds its own share of the state.
    WaitForSingleObject(thread_, deadlineMs);
    CloseHandle(thread_);
    thread_ = nullptr;
    std::lock_guard lock(shared_->callbackMutex);
    shared_->onFailure = nullptr;
}

DWORD WINAPI SessionLogFile::WriterThread(LPVOID param)
{
    std::shared_ptr<Shared> shared = std::move(*static_cast<std::shared_ptr<Shared>*>(param));
    delete static_cast<std::shared_ptr<Shared>*>(param);
    // Ends when the stop is asked for, after writing what was queued before it.
    for (;;) {
        WaitForSingleObject(shared->wake, INFINITE);
        std::string batch;
        bool stopping = false;
        bool failed = false;
        {
            std::lock_guard lock(shared->mutex);
            batch.swap(shared->queued);
            stopping = shared->stopping;
            failed = shared->failed;
        }
        if (!failed && !batch.empty() && !shared->file.Write(batch))
            shared->Fail();
        if (stopping)
            break;
    }
    if (!shared->file.Close())
        shared->Fail();
    return 0;
}

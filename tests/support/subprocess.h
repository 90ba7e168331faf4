#pragma once
// The one way a test starts a child process (a stand-in, the program, rdiag, a helper, a command):
// every wait bounded by a deadline, its output captured, ended by its process id.
//
// Linux: fork and exec, the standard streams on pipes or files. The child leads a process group of
// its own, and ending it (Stop, Kill) signals that group and reaps the child, so that what it
// started goes with it; Signal() reaches the child alone. A test that dies (a crash, a ctest
// time-out) takes its children with it (PR_SET_PDEATHSIG: when the thread that started the child
// ends, so use one that lives as long as the child). Windows build: CreateProcessW, the child in a
// job object of its own that is closed with it; Windows has no signals, so Stop() ends the job at
// once and Signal() sends nothing. A Linux program started under Wine gets no handle from Wine:
// Detach() from it and bound it another way (tests/support/windows/unix_side.h).
//
//   rd_test::Subprocess rdiag;
//   ASSERT_TRUE(rdiag.Start({rd_test::BinDir() + "/rdiag", "discover"}, {}, &error)) << error;
//   ASSERT_TRUE(rdiag.WaitForOutput("found", 3000)) << rdiag.Output();
//   rdiag.Stop();                                 // also done by the destructor
//
// Threads: one thread drives an object. A second thread may read the output (ReadMore, Output,
// OutputWaiting) while the first waits for or ends the child: the pipe is closed only by Close()
// and the destructor, once that reader is done.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace rd_test {

// Where a standard stream of the child goes.
enum class Stream {
    kInherit, // this process's own
    kNull, // /dev/null (NUL)
    kPipe, // read through Output() and ReadMore(); written through WriteInput() and CloseInput();
           // for standard error: the output pipe
    kFile, // the file named beside it: read from, or appended to
    kToOutput, // standard error only: wherever standard output goes
};

struct SubprocessOptions
{
    Stream input = Stream::kInherit;
    std::string inputFile;
    Stream output = Stream::kPipe;
    std::string outputFile;
    Stream errors = Stream::kInherit;
    std::string errorFile;
    // argv[0] is looked up in PATH (else it is a path).
    bool searchPath = false;
    // "NAME=value" entries set in the child's environment on top of this process's.
    std::vector<std::string> environment;
    // The child's working directory; empty for this process's.
    std::string workingDirectory;
    // Linux: the child enters the network namespace /run/netns/NETNS before it runs (exit 126 when
    // it cannot). Not available in the Windows build.
    std::string netns;
};

class Subprocess
{
public:
    Subprocess() = default;
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;
    ~Subprocess(); // Stop(), then Close()

    // Starts argv[0] with argv; false with the reason in *error when it could not. A program that
    // cannot be executed ends at once with exit code 127. Starting again first stops the last one.
    bool Start(const std::vector<std::string>& argv, const SubprocessOptions& options = {},
               std::string* error = nullptr);
    // Linux: runs body in a forked child without exec; its return value is the exit code (124 when
    // it throws). Start it while the test process has no other threads: the child has only the
    // copy of this one. Windows build: false (no fork).
    bool StartFunction(const std::function<int()>& body, const SubprocessOptions& options = {},
                       std::string* error = nullptr);

    // The child's process ID while it has one (else -1).
    int Pid() const { return pid_; }
    // True while the child runs. Once it has ended (and been reaped) its status is in Status()
    // and nothing is sent to that process ID any more: another process may have it by then.
    bool Running();
    // Waits at most timeoutMs for the child to end by itself; true with its status in *status.
    bool WaitForExit(int timeoutMs, int* status = nullptr);
    // The status of the ended child: as waitpid reports it on Linux (WIFEXITED, WEXITSTATUS), its
    // exit code on Windows; -1 until it has ended.
    int Status() const { return status_; }

    // Sends signalNumber to the child alone; true when it was sent. Windows build: false.
    bool Signal(int signalNumber);
    // Ends the child's process group (Linux: SIGTERM, then SIGKILL after timeoutMs; Windows: the
    // job at once) and reaps the child; its status (also when it had ended by itself and was not
    // reaped yet), or -1 when nothing was left to stop. Leaves the pipes open (Close() closes
    // them). Safe to call twice.
    int Stop(int timeoutMs = 3000);
    // As Stop(), without the polite first signal.
    int Kill();
    // Forgets the child without ending it (see the top of this file for the one use).
    void Detach();

    // Writes all of text to the child's input pipe; false when it cannot.
    bool WriteInput(const std::string& text);
    // Closes the child's input pipe: it reads the end of its input.
    void CloseInput();

    // Waits at most timeoutMs (-1: until the output ends) for more of the output pipe and appends
    // what came to Output(); false on time-out or once the child has closed its output.
    bool ReadMore(int timeoutMs);
    // True when ReadMore would not wait: the output pipe holds bytes not read yet, or its end has
    // come; waits at most timeoutMs for that. Reads nothing.
    bool OutputWaiting(int timeoutMs = 0) const;
    // True once the child has closed its output and everything in it has been read.
    bool OutputEnded() const { return outputEnded_; }
    // Everything read from the output pipe so far.
    const std::string& Output() const { return output_; }
    // Reads until Output() holds text, at most timeoutMs in total.
    bool WaitForOutput(const std::string& text, int timeoutMs);
    // Reads until the child closes its output, at most timeoutMs in total; Output() then.
    const std::string& ReadToEnd(int timeoutMs);

    // Closes the pipes. Call it after Stop() and after any reader thread is done.
    void Close();

private:
    bool Launch(const std::vector<std::string>* argv, const std::function<int()>* body,
                const SubprocessOptions& options, std::string* error);
    void Reaped(int status);

    int pid_ = -1;
    int status_ = -1;
    std::string output_;
    std::atomic<bool> outputEnded_ {false};
#ifdef _WIN32
    void* process_ = nullptr; // HANDLE
    void* job_ = nullptr; // HANDLE
    void* input_ = nullptr; // HANDLE, the write end of the child's input pipe
    void* out_ = nullptr; // HANDLE, the read end of the child's output pipe
#else
    int input_ = -1; // the write end of the child's input pipe
    int out_ = -1; // the read end of the child's output pipe
#endif
};

// The exit code in a Status() (-1 when the child did not exit by itself), and the signal that
// ended it (0 when none; always 0 in the Windows build).
int ExitCodeOf(int status);
int SignalOf(int status);

// What RunToEnd found.
struct Completion
{
    bool started = false;
    bool ended = false; // ended by itself within the deadline (else it was ended)
    int exitCode = -1; // when it exited
    int signal = 0; // Linux: when a signal ended it
    std::string output; // what it wrote to the output pipe (with options.output == Stream::kPipe)

    bool Succeeded() const { return ended && signal == 0 && exitCode == 0; }
};

// Input from the null device, standard output and error both to the pipe: RunToEnd's default.
SubprocessOptions CapturedOutput();
// Input from the null device, standard output and error both appended to logPath (the program
// of an end-to-end test).
SubprocessOptions LoggedTo(const std::string& logPath);

// Runs argv to its end, at most timeoutMs, reading its output meanwhile (a full pipe would block
// it); a child still running at the deadline is ended.
Completion RunToEnd(const std::vector<std::string>& argv, int timeoutMs,
                    const SubprocessOptions& options = CapturedOutput());
// RunToEnd of /bin/sh -c script (Linux: a pipeline, redirections).
Completion RunShell(const std::string& script, int timeoutMs, const SubprocessOptions& options = CapturedOutput());

} // namespace rd_test

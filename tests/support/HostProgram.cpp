/*
 * Runs the host program as a separate process in two ways. HostProgram::run prepares an input
 * file, waits up to a time limit, and returns the exit code with both output streams read back
 * from files in a temporary folder. On POSIX it builds a shell command around cat, env and
 * timeout; on Windows it calls CreateProcessW with inheritable file handles. RunningHost keeps a
 * process alive behind pipes: readLine splits its merged stdout and stderr into lines, and finish
 * drains them before waiting. A per-platform Process holds the handles, and a watchdog ends a
 * program still running after kRunningHostSeconds.
 */
#include "tests/support/HostProgram.h"

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/TemporaryFolder.h"

#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testing_support {
namespace {

// A running host program still running after this long is taken as hung, and ended.
constexpr int kRunningHostSeconds = 60;

// When the file cannot be opened nothing is extracted, and the result is empty.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

#if defined(_WIN32)

// A Windows program's standard streams are text streams: the host writes CRLF where Linux writes LF.
std::string WithoutCarriageReturns(std::string text) {
    // Drops a '\r' only where a '\n' follows it, so a lone carriage return stays, including one at
    // the very end. Example: "a\r\nb\r" becomes "a\nb\r".
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

std::wstring Wide(const std::string& utf8) {
    // Sized to the byte count, which is never fewer than the UTF-16 units the same text needs,
    // then shrunk to the count MultiByteToWideChar reports. On empty or invalid input that count
    // is 0 and the result is empty.
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                                    static_cast<int>(wide.size())));
    return wide;
}

// The host program is built beside the test program; this process's own file says where that is.
std::filesystem::path HostProgramFile() {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::filesystem::path(std::wstring(self, length)).parent_path() / "travenor-host.exe";
}

HANDLE InheritableFile(const std::filesystem::path& file, bool forWriting) {
    // The TRUE inherit flag lets CreateProcessW, called with bInheritHandles, give these handles
    // to the child as its standard streams.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Output files are created afresh, so earlier contents are gone. The input file must already
    // exist.
    return CreateFileW(file.c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, &inherit,
                       forWriting ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

#else

// Single quotes make the POSIX shell take spaces and other special characters in the path
// literally.
std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

#endif

}  // namespace

#if defined(_WIN32)

ProgramRun HostProgram::run() const {
    ProgramRun run;
    // Windows gets no interrupt, so the run is refused with the reason in err and exitCode left at
    // -1.
    if (interruptAfter > 0) {
        run.err = "HostProgram: an interrupt needs a POSIX shell";
        return run;
    }
    // Each call uses a fresh folder for its three stream files, and out and err are read back
    // before the function returns.
    TemporaryFolder streams("streams");
    // The temporary ofstream is closed at the end of the statement, so the input is complete
    // before the child's handle opens it.
    std::ofstream(streams / "in", std::ios::binary) << input;
    HANDLE in = InheritableFile(streams / "in", false);
    HANDLE out = InheritableFile(streams / "out", true);
    HANDLE err = InheritableFile(streams / "err", true);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in, startup.hStdOutput = out, startup.hStdError = err;
    // The program path is quoted so that spaces survive. The arguments are appended as they stand,
    // as the program's own command line.
    std::wstring commandLine =
        L"\"" + (program.empty() ? HostProgramFile() : program).wstring() + L"\" " + Wide(arguments);
    // Without a workFolder the program runs inside the streams folder, so its relative paths land
    // there.
    const std::filesystem::path folder = workFolder.empty() ? streams.path() : workFolder;
    // The test's own environment and the additions, as the block CreateProcessW takes: NAME=value\0...\0.
    std::wstring block;
    if (wchar_t* own = GetEnvironmentStringsW()) {
        // Copies each NAME=value entry with its terminating null, stopping at the empty entry that
        // ends the inherited block.
        for (const wchar_t* entry = own; *entry; entry += std::wcslen(entry) + 1) block.append(entry, std::wcslen(entry) + 1);
        FreeEnvironmentStringsW(own);
    }
    for (const std::string& entry : environment) block += Wide(entry) + L'\0';
    // The extra null closes the block, as CreateProcessW requires.
    block += L'\0';
    PROCESS_INFORMATION process{};
    // bInheritHandles TRUE passes the three stream handles, and CREATE_UNICODE_ENVIRONMENT matches
    // the wide block. If creation fails, exitCode stays -1 and out and err read back empty, since
    // they were just created.
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                       folder.c_str(), &startup, &process)) {
        DWORD code = 0;
        // Waits up to timeLimitSeconds, 120000 ms for the default 120. A timeout or an unreadable
        // exit code ends the process and leaves exitCode at -1.
        if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeLimitSeconds) * 1000) == WAIT_OBJECT_0 &&
            GetExitCodeProcess(process.hProcess, &code))
            run.exitCode = static_cast<int>(code);
        else
            TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // Handles that CreateFileW could not open hold INVALID_HANDLE_VALUE and are skipped. The rest
    // are closed before the files are read back.
    for (HANDLE handle : {in, out, err})
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    // Turns CRLF into LF, so tests compare the same text on both platforms.
    run.out = WithoutCarriageReturns(ReadAll(streams / "out"));
    run.err = WithoutCarriageReturns(ReadAll(streams / "err"));
    return run;
}

#else

ProgramRun HostProgram::run() const {
    TemporaryFolder streams("streams");
    std::ofstream(streams / "in", std::ios::binary) << input;
    // Through a pipe, as a terminal's or another program's lines arrive, not as a file; kept open past
    // an interrupt, so that a program waiting at its prompt is still waiting when Ctrl-C comes.
    std::string source = "cat " + Quoted(streams / "in");
    // With an interrupt, sleep keeps the pipe open about two seconds past the interrupt time. For
    // interruptAfter 1.5 the cast gives 1, and the sleep lasts 3 seconds.
    if (interruptAfter > 0) source += "; sleep " + std::to_string(static_cast<int>(interruptAfter) + 2);
    // Interrupted, the program still has the rest of the two minutes to end by itself. In the
    // foreground, timeout sends its one SIGINT to the program alone, as a terminal's Ctrl-C does;
    // otherwise it sends a second to its process group, and a second Ctrl-C ends the program at once.
    const std::string limit = std::to_string(timeLimitSeconds);
    // With -k, SIGKILL follows if the program is still running limit seconds after the SIGINT.
    // With --preserve-status, the exit status is the program's own. The plain form ends the
    // program after limit seconds, and timeout then exits with 124.
    const std::string timeout = interruptAfter > 0 ? "timeout --foreground --preserve-status -s INT -k " + limit + " " +
                                                         std::to_string(interruptAfter) + " "
                                                   : "timeout " + limit + " ";
    std::string additions;
    // Each NAME=value is single-quoted and handed to env, which adds it to the environment of the
    // command that follows.
    for (const std::string& entry : environment) additions += Quoted(entry) + " ";
    // Only the program's stdout and stderr go to the files; the group's output reaches its stdin
    // through the pipe. The arguments are spliced in raw, so the shell splits and expands them.
    std::string command = "cd " + Quoted(workFolder.empty() ? streams.path() : workFolder) + " && { " + source +
                          "; } | env " + additions + timeout + Quoted(program.empty() ? HOST_PROGRAM_PATH : program) +
                          " " + arguments + " >" + Quoted(streams / "out") + " 2>" + Quoted(streams / "err");
    ProgramRun run;
    const int status = std::system(command.c_str());
    // Only a normal shell exit counts. Timeout's 124, its status when it ended the program, is
    // reported as -1, and so is a program that itself exits with 124.
    run.exitCode = WIFEXITED(status) && WEXITSTATUS(status) != 124 ? WEXITSTATUS(status) : -1;
    run.out = ReadAll(streams / "out");
    run.err = ReadAll(streams / "err");
    return run;
}

#endif

#if defined(_WIN32)

// The Windows side of a running host: one pipe for input, one shared by stdout and stderr, and a
// watchdog thread that terminates the program after kRunningHostSeconds.
struct RunningHost::Process {
    PROCESS_INFORMATION info{};
    HANDLE out = INVALID_HANDLE_VALUE;
    HANDLE in = INVALID_HANDLE_VALUE;
    // Set by the watchdog before it terminates the program, so wait reports -1 rather than the
    // forced exit code. It is read only after the join in wait.
    bool endedByWatchdog = false;
    std::thread watchdog;

    explicit Process(const std::vector<std::string>& arguments) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE write = INVALID_HANDLE_VALUE, read = INVALID_HANDLE_VALUE;
        // out is the test's read end, and write becomes the child's stdout and stderr.
        if (!CreatePipe(&out, &write, &inherit, 0)) return;
        // read becomes the child's stdin, and in is the test's write end. On failure the first
        // pipe's child end is closed here, and out waits for the destructor.
        if (!CreatePipe(&read, &in, &inherit, 0)) {
            CloseHandle(write);
            return;
        }
        // Without this the child would also hold a copy of in, its own stdin's write end, and
        // would never see the end of input after closeInput.
        SetHandleInformation(out, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(in, HANDLE_FLAG_INHERIT, 0);
        std::wstring commandLine = L"\"" + HostProgramFile().wstring() + L"\"";
        // Each argument is wrapped in double quotes, so one with spaces stays one argument.
        for (const std::string& argument : arguments) commandLine += L" \"" + Wide(argument) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = read, startup.hStdOutput = write, startup.hStdError = write;
        // No environment or folder is given, so the child inherits the test's.
        const bool created = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                            nullptr, &startup, &info);
        // Each pipe ends when the last copy of its other end goes: the program's own, from here on.
        CloseHandle(write);
        CloseHandle(read);
        if (!created) {
            // Cleared so that started() is false and the destructor touches no process.
            info = {};
            return;
        }
        // The thread uses this, so the Process must stay where it is until the destructor or wait
        // joins it.
        watchdog = std::thread([this] {
            if (WaitForSingleObject(info.hProcess, kRunningHostSeconds * 1000) == WAIT_TIMEOUT) {
                endedByWatchdog = true;
                TerminateProcess(info.hProcess, 1);
            }
        });
    }
    ~Process() {
        // Terminating first makes the watchdog's wait return at once, so the join below does not
        // block for up to a minute.
        if (info.hProcess) TerminateProcess(info.hProcess, 1);  // no effect once it has exited
        if (watchdog.joinable()) watchdog.join();
        closeInput();
        for (HANDLE handle : {out, info.hThread, info.hProcess})
            if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    bool started() const { return info.hProcess != nullptr; }

    bool write(const std::string& text) {
        DWORD put = 0;
        // True only when every byte went in with one call. Once the program is gone the pipe is
        // broken and WriteFile fails.
        return WriteFile(in, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) && put == text.size();
    }
    void closeInput() {
        if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
        in = INVALID_HANDLE_VALUE;
    }
    std::size_t read(char* into, std::size_t size) {
        DWORD got = 0;
        // 0 means end and failure alike: ReadFile fails on the broken pipe once the program exits,
        // since its copies of write were the last ones.
        return ReadFile(out, into, static_cast<DWORD>(size), &got, nullptr) ? got : 0;
    }
    int wait() {
        // Waits without a limit of its own; the watchdog bounds the wait to kRunningHostSeconds.
        WaitForSingleObject(info.hProcess, INFINITE);
        if (watchdog.joinable()) watchdog.join();
        DWORD code = 0;
        // -1 when the watchdog ended the program or its exit code cannot be read.
        return !endedByWatchdog && GetExitCodeProcess(info.hProcess, &code) ? static_cast<int>(code) : -1;
    }
    // Windows has no signal that stops a whole process: each of its threads is suspended.
    bool suspendThreads(bool suspend) {
        // The snapshot lists the threads of every process; the loop keeps only those owned by this
        // program.
        HANDLE threads = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        if (threads == INVALID_HANDLE_VALUE) return false;
        int done = 0;
        THREADENTRY32 entry{};
        entry.dwSize = sizeof entry;
        for (bool more = Thread32First(threads, &entry); more; more = Thread32Next(threads, &entry)) {
            if (entry.th32OwnerProcessID != info.dwProcessId) continue;
            HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
            if (!thread) continue;
            // Each call moves a per-thread suspend count, so each pause needs a matching resume. A
            // failure returns (DWORD)-1 and is not counted.
            if ((suspend ? SuspendThread(thread) : ResumeThread(thread)) != static_cast<DWORD>(-1)) ++done;
            CloseHandle(thread);
        }
        CloseHandle(threads);
        // True when at least one of the program's threads was switched.
        return done > 0;
    }
    bool pause() { return suspendThreads(true); }
    bool resume() { return suspendThreads(false); }
};

#else

struct RunningHost::Process {
    pid_t pid = -1;
    int out = -1;
    int in = -1;
    // Set once wait has reaped the child; the destructor then skips the kill.
    std::optional<int> exitCode;

    explicit Process(const std::vector<std::string>& arguments) {
        std::vector<std::string> words{HOST_PROGRAM_PATH};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // argv points into words, which stay in scope through execv in the child.
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        int ends[2], inputEnds[2];
        // ends carries the child's stdout and stderr to the test; inputEnds carries the test's
        // input to the child's stdin.
        if (pipe(ends) != 0) return;
        if (pipe(inputEnds) != 0) {
            close(ends[0]);
            close(ends[1]);
            return;
        }
        pid = fork();
        if (pid == 0) {
            // In the child the pipe ends become stdin, stdout and stderr, and all four originals
            // are closed. Only the test then holds the input's write end, so end of input can
            // arrive.
            dup2(inputEnds[0], STDIN_FILENO);
            dup2(ends[1], STDOUT_FILENO);
            dup2(ends[1], STDERR_FILENO);
            for (int end : {ends[0], ends[1], inputEnds[0], inputEnds[1]}) close(end);
            alarm(kRunningHostSeconds);  // outlives the exec: a hung program is ended by it
            execv(argv[0], argv.data());
            // Reached only when execv fails. 127 is the shell's code for a command that could not
            // run, and _exit skips the stdio buffers and exit handlers copied by fork.
            _exit(127);
        }
        // The parent closes the child's ends whether or not fork worked. Reads then see end of
        // file once the child's copies are gone.
        close(ends[1]);
        close(inputEnds[0]);
        // A failed fork leaves pid -1 and out -1, so started() is false and the destructor kills
        // nothing.
        if (pid < 0) {
            close(ends[0]);
            close(inputEnds[1]);
            return;
        }
        out = ends[0];
        in = inputEnds[1];
    }
    ~Process() {
        if (pid > 0 && !exitCode) {
            // SIGKILL and then a wait, which reaps the child so no zombie is left.
            kill(pid, SIGKILL);
            (void)wait();
        }
        closeInput();
        if (out >= 0) close(out);
    }
    // Judged by out, which is set only after a successful fork. A failed execv still counts as
    // started, and its exit code is 127.
    bool started() const { return out >= 0; }

    bool write(const std::string& text) {
        // Loops over partial writes and retries on EINTR. Any other error, or a write of zero
        // bytes, fails.
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t put = ::write(in, text.data() + done, text.size() - done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            done += static_cast<std::size_t>(put);
        }
        return true;
    }
    void closeInput() {
        if (in >= 0) close(in);
        in = -1;
    }

    std::size_t read(char* into, std::size_t size) {
        ssize_t got;
        // Retries on EINTR. A return of 0 covers both end of file and an error.
        do got = ::read(out, into, size);
        while (got < 0 && errno == EINTR);
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    int wait() {
        if (!exitCode) {
            int status = 0;
            // Retries waitpid on EINTR. The code is kept, so a second call returns it without
            // waiting again.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            // A child ended by a signal, the watchdog's SIGALRM included, reads as -1.
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return *exitCode;
    }
    // SIGSTOP cannot be caught, so the whole process stops; SIGCONT lets it go on.
    bool pause() { return kill(pid, SIGSTOP) == 0; }
    bool resume() { return kill(pid, SIGCONT) == 0; }
};

#endif

RunningHost::RunningHost(const std::vector<std::string>& arguments)
    : process_(std::make_unique<Process>(arguments)) {}
RunningHost::~RunningHost() = default;

bool RunningHost::started() const { return process_->started(); }
// Fails without writing when the program never started.
bool RunningHost::type(const std::string& text) { return started() && process_->write(text); }
void RunningHost::closeInput() { process_->closeInput(); }

// Returns buffered complete lines first, then reads 4096-byte chunks until a newline arrives or
// the stream ends. Example: buffered "a\r\nb" yields "a" and keeps "b". After the end, "b" comes
// back without a line end, and then nullopt.
std::optional<std::string> RunningHost::readLine() {
    for (;;) {
        if (const auto end = buffered_.find('\n'); end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();  // a Windows program's text stream
            return line;
        }
        if (ended_ || !started()) {
            if (buffered_.empty()) return std::nullopt;
            // A last line with no newline is handed out once, and the buffer is left empty.
            return std::exchange(buffered_, {});
        }
        char chunk[4096];
        const std::size_t got = process_->read(chunk, sizeof chunk);
        // A read of 0, end of file or an error, marks the stream ended for good.
        if (got == 0) ended_ = true;
        buffered_.append(chunk, got);
    }
}

int RunningHost::finish(std::string& rest) {
    while (const auto line = readLine()) rest += *line + "\n";
    // Reading to the end first means the program is not left blocked on a full pipe while it is
    // waited on.
    return started() ? process_->wait() : -1;
}

// Both fail when the program never started.
bool RunningHost::pause() { return started() && process_->pause(); }
bool RunningHost::resume() { return started() && process_->resume(); }

}  // namespace testing_support

#include "validator/TestProcess.h"

#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <random>

#include "validator/Breadcrumb.h"
#include "validator/Sanitizer.h"

namespace travenor::validator {
namespace {

volatile std::sig_atomic_t interrupted = 0;
void OnInterrupt(int) { interrupted = 1; }

// ---- in the test's process

CrashRecord* childRecord = nullptr;
alignas(16) char alternateStack[1 << 16];  // a stack overflow still gets its report

void RecordBacktrace(int signal) {
    void* addresses[CrashRecord::kFrames];
    const int n = backtrace(addresses, CrashRecord::kFrames);
    for (int i = 0; i < n; ++i) {
        Dl_info info{};
        CrashRecord::Frame& frame = childRecord->frame[i];
        // A return address points after its call; one byte back names the line of the call.
        const auto address = reinterpret_cast<std::uintptr_t>(addresses[i]) - (i > 0 ? 1 : 0);
        if (dladdr(addresses[i], &info) && info.dli_fname) {
            std::strncpy(frame.module, info.dli_fname, sizeof frame.module - 1);
            frame.offset = address - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
        } else {
            frame.module[0] = '\0';
            frame.offset = address;
        }
    }
    childRecord->frames = n;
    childRecord->signal = signal;
}

void OnFatalSignal(int signal) {
    RecordBacktrace(signal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Asked for by the validator when the test ran out of time; it ends the process itself.
void OnHangDump(int signal) { RecordBacktrace(signal); }

void LimitResources() {
    auto limit = [](int resource, rlim_t bytes) {
        struct rlimit value{bytes, bytes};
        setrlimit(resource, &value);
    };
#ifndef VALIDATOR_ADDRESS_SANITIZER
    limit(RLIMIT_AS, static_cast<rlim_t>(kMemoryLimitMiB) << 20);
#endif
    limit(RLIMIT_FSIZE, static_cast<rlim_t>(kFileSizeLimitMiB) << 20);
    limit(RLIMIT_CORE, 0);
}

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

[[noreturn]] void RunChild(const ValidatorTest& test, const RunContext& context, int resultFd, int outputFd,
                           const std::string& nonce, CrashRecord* record) {
    setpgid(0, 0);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    dup2(outputFd, STDOUT_FILENO);
    dup2(outputFd, STDERR_FILENO);
    // Nothing of the validator's stays open but the result channel, on a number no plugin expects.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != resultFd) close(fd);
    LimitResources();
    childRecord = record;
    UseCrashRecord(record);
    void* warm[1];
    backtrace(warm, 1);  // loads the unwinder now, not inside a signal handler
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action{};
    action.sa_flags = SA_ONSTACK;
    action.sa_handler = OnFatalSignal;
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
    action.sa_handler = OnHangDump;
    sigaction(SIGUSR1, &action, nullptr);

    WriteAll(resultFd, ResultMessage(nonce, RunHere(test, context)));
    close(resultFd);
    std::fflush(nullptr);
    // A normal exit, so that the leak checker of a sanitized build has its say.
    std::exit(0);
}

// ---- in the validator

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Function, file and line of each recorded frame, through addr2line and the modules' debug information.
std::vector<std::string> Symbolized(const CrashRecord& record) {
    std::vector<std::string> lines;
    const int recorded = record.frames;
    const int frames = std::min(recorded, CrashRecord::kFrames);
    // The handler's own frames and the signal trampoline come first.
    int first = 0;
    for (int i = 0; i < std::min(frames, 4); ++i)
        if (std::strstr(record.frame[i].module, "libc.so")) {
            first = i + 1;
            break;
        }
    for (int i = first; i < frames && lines.size() < 20; ++i) {
        const CrashRecord::Frame& frame = record.frame[i];
        const std::string module = frame.module;
        std::string where = "?? (" + (module.empty() ? std::string("?") : module.substr(module.rfind('/') + 1)) + ")";
        if (!module.empty()) {
            char offset[32];
            std::snprintf(offset, sizeof offset, "0x%zx", static_cast<std::size_t>(frame.offset));
            // With -i, functions inlined at the address come first; the last pair is the function
            // the code lies in, and the line there.
            const std::string command = "addr2line -i -f -C -e " + Quoted(module) + " " + offset + " 2>/dev/null";
            if (FILE* pipe = popen(command.c_str(), "r")) {
                char function[1024] = "", place[1024] = "";
                bool found = false;
                while (std::fgets(function, sizeof function, pipe) && std::fgets(place, sizeof place, pipe)) found = true;
                if (found) {
                    function[std::strcspn(function, "\n")] = '\0';
                    place[std::strcspn(place, "\n")] = '\0';
                    std::string text = function;
                    if (std::strncmp(place, "??", 2) != 0) text += std::string(" at ") + place;
                    where = text + " (" + module.substr(module.rfind('/') + 1) + ")";
                }
                pclose(pipe);
            }
        }
        lines.push_back("#" + std::to_string(lines.size()) + " " + where);
    }
    return lines;
}

long ResidentMiB(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

// Processes whose parent is the validator, besides the test's own: helpers a plugin forked, handed
// to the validator when their parent ended.
std::vector<pid_t> OrphansOf(pid_t parent, pid_t except) {
    std::vector<pid_t> found;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid <= 0 || pid == except) continue;
            std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
            std::string line;
            std::getline(stat, line);
            const auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            char state = 0;
            int ppid = 0;
            if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) found.push_back(pid);
        }
        closedir(proc);
    }
    return found;
}

// Ends whatever the test left running and says how many there were.
int EndStrays(pid_t group) {
    int strays = kill(-group, 0) == 0 ? 1 : 0;
    kill(-group, SIGKILL);
    for (pid_t orphan : OrphansOf(getpid(), -1)) {
        ++strays;
        kill(-orphan, SIGKILL);
        kill(orphan, SIGKILL);
    }
    for (int status; waitpid(-1, &status, WNOHANG) > 0;) {
    }
    // Killed ones still need reaping; give them a moment.
    for (int round = 0; round < 50 && waitpid(-1, nullptr, WNOHANG) >= 0; ++round) usleep(2000);
    return strays;
}

std::string SignalName(int signal) {
    const char* name = sigabbrev_np(signal);
    return std::to_string(signal) + " (SIG" + (name ? name : "?") + ")";
}

}  // namespace

void TakeChargeOfInterruptsAndOrphans() {
    struct sigaction action{};
    action.sa_handler = OnInterrupt;  // no SA_RESTART: the wait for the test wakes up
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

unsigned long ThisProcessId() { return static_cast<unsigned long>(getpid()); }

TestProcessEnd RunInOwnProcess(const ValidatorTest& test, const RunContext& context, int timeLimitSeconds,
                               const std::string& nonce) {
    TestProcessEnd end;
    auto* record = static_cast<CrashRecord*>(
        mmap(nullptr, sizeof(CrashRecord), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    int result[2], output[2];
    if (record == MAP_FAILED || pipe2(result, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) return end;
    std::memset(record, 0, sizeof(CrashRecord));
    const int resultFd = 700 + static_cast<int>(std::random_device{}() % 300);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(result[0]);
        close(output[0]);
        dup2(result[1], resultFd);  // dup2 leaves close-on-exec off: the channel stays across the test
        RunChild(test, context, resultFd, output[1], nonce, record);
    }
    close(result[1]);
    close(output[1]);
    end.started = child > 0;
    if (child > 0) setpgid(child, child);

    std::string& message = end.message;
    std::string& stop = end.stop;
    long outputBytes = 0;
    bool exited = child < 0, timedOut = false;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
    pollfd fds[2] = {{result[0], POLLIN, 0}, {output[0], POLLIN, 0}};
    char buffer[1 << 16];
    while (!exited) {
        poll(fds, 2, 50);
        for (int i = 0; i < 2; ++i)
            if (fds[i].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n <= 0) {
                    fds[i].fd = -1;  // closed; a stray helper may still hold the other end
                } else if (i == 0) {
                    if (message.size() < (1u << 20)) message.append(buffer, static_cast<std::size_t>(n));
                } else {
                    outputBytes += n;
                    if (outputBytes <= (kOutputLimitMiB << 20)) std::fwrite(buffer, 1, static_cast<std::size_t>(n), stderr);
                }
            }
        if (waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            break;
        }
        if (interrupted) {
            stop = "interrupted";
            end.interrupted = true;
        } else if (outputBytes > (kOutputLimitMiB << 20)) {
            stop = "it wrote more than " + std::to_string(kOutputLimitMiB) + " MiB to standard output and error";
        } else if (ResidentMiB(child) > kMemoryLimitMiB) {
            stop = "it held more than " + std::to_string(kMemoryLimitMiB) + " MiB of memory";
        } else if (std::chrono::steady_clock::now() > deadline) {
            timedOut = true;
            stop = "it timed out after " + std::to_string(timeLimitSeconds) + " s (the time limit; --timeout sets another)";
            kill(child, SIGUSR1);  // its backtrace, if it lets us
            for (int wait = 0; wait < 100 && record->signal != SIGUSR1; ++wait) usleep(10000);
        }
        if (!stop.empty()) {
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
    }
    // What is still in the pipes, without waiting for a helper that holds them open.
    for (int i = 0; i < 2; ++i)
        if (fds[i].fd >= 0) {
            fcntl(fds[i].fd, F_SETFL, O_NONBLOCK);
            for (ssize_t n; (n = read(fds[i].fd, buffer, sizeof buffer)) > 0;) {
                if (i == 0 && message.size() < (1u << 20)) message.append(buffer, static_cast<std::size_t>(n));
                if (i == 1 && (outputBytes += n) <= (kOutputLimitMiB << 20))
                    std::fwrite(buffer, 1, static_cast<std::size_t>(n), stderr);
            }
        }
    close(result[0]);
    close(output[0]);
    end.strays = child > 0 ? EndStrays(child) : 0;
    if (record->frames > 0 && (timedOut || record->signal != 0)) end.backtrace = Symbolized(*record);
    end.whereabouts = Whereabouts(*record);
    if (WIFSIGNALED(status) && stop.empty()) end.crash = "signal " + SignalName(WTERMSIG(status));
    end.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    munmap(record, sizeof(CrashRecord));
    return end;
}

}  // namespace travenor::validator

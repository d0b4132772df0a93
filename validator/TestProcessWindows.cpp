// The Windows process box. There is no fork: the validator starts itself again (kTestProcessOption),
// hands that process its orders on standard input, and puts it in a job object, which ends it and
// every process it started in one call, and counts the ones it left running. A crash is reported
// with its exception code and a backtrace walked from the faulting instruction.
#include "validator/TestProcess.h"

#include <windows.h>
// After windows.h, which they need.
#include <psapi.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "host/plugins/PathText.h"
#include "validator/Breadcrumb.h"

namespace travenor::validator {
namespace {

volatile LONG interrupted = 0;
BOOL WINAPI OnConsoleControl(DWORD) {
    interrupted = 1;
    return TRUE;
}

// The record's `signal` when the test's process recorded its backtrace because the validator asked.
constexpr int kHangRecorded = 1;

std::filesystem::path FromUtf8(const std::string& text) { return std::filesystem::path(std::u8string(text.begin(), text.end())); }

void WriteAll(HANDLE handle, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        if (!WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr) || written == 0)
            return;
        done += written;
    }
}

// ---- in the test's process

CrashRecord* childRecord = nullptr;
HANDLE mainThread = nullptr;

void RecordFrame(int i, DWORD64 address) {
    CrashRecord::Frame& frame = childRecord->frame[i];
    HMODULE module = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(address), &module) &&
        GetModuleFileNameA(module, frame.module, sizeof frame.module - 1)) {
        frame.offset = static_cast<std::uintptr_t>(address - reinterpret_cast<DWORD64>(module));
    } else {
        frame.module[0] = '\0';
        frame.offset = static_cast<std::uintptr_t>(address);
    }
}

// Walks the stack from `context` with the unwind tables every x64 module carries.
void RecordBacktrace(CONTEXT context, int cause) {
    int n = 0;
    for (; n < CrashRecord::kFrames && context.Rip != 0; ++n) {
        // A return address points after its call; one byte back names the line of the call.
        RecordFrame(n, context.Rip - (n > 0 ? 1 : 0));
        DWORD64 base = 0;
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &base, nullptr);
        if (function) {
            void* handlerData = nullptr;
            DWORD64 establisher = 0;
            RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, context.Rip, function, &context, &handlerData, &establisher, nullptr);
        } else {  // a leaf function: its return address is on top of the stack
            context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
            context.Rsp += 8;
        }
    }
    childRecord->frames = n;
    childRecord->signal = cause;
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
    RecordBacktrace(*exception->ContextRecord, static_cast<int>(exception->ExceptionRecord->ExceptionCode));
    return EXCEPTION_EXECUTE_HANDLER;  // the process ends, with the exception's code as its status
}

// Waits for the validator to say the test ran out of time, then records where the test stands.
DWORD WINAPI WatchForHang(void* hangEvent) {
    if (WaitForSingleObject(hangEvent, INFINITE) != WAIT_OBJECT_0 || SuspendThread(mainThread) == static_cast<DWORD>(-1))
        return 0;
    CONTEXT context{};
    context.ContextFlags = CONTEXT_FULL;
    if (GetThreadContext(mainThread, &context)) RecordBacktrace(context, kHangRecorded);
    return 0;
}

// A whole number of the orders; none when the text is not one.
std::optional<unsigned long long> Number(const std::string& text) {
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? std::optional(value) : std::nullopt;
}

HANDLE HandleNumbered(unsigned long long number) { return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(number)); }

// ---- in the validator

// An anonymous pipe whose one end goes to the test's process.
struct Pipe {
    HANDLE read = nullptr, write = nullptr;
    bool open(bool childReads) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (!CreatePipe(&read, &write, &inherit, 0)) return false;
        return SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0);
    }
    static void close(HANDLE& handle) {
        if (handle) CloseHandle(handle);
        handle = nullptr;
    }
    ~Pipe() {
        close(read);
        close(write);
    }
};

// Whatever the pipe holds now, without waiting for more.
std::string Available(HANDLE pipe) {
    std::string text;
    char buffer[1 << 16];
    for (DWORD available = 0; PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0;) {
        DWORD n = 0;
        if (!ReadFile(pipe, buffer, std::min<DWORD>(sizeof buffer, available), &n, nullptr) || n == 0) break;
        text.append(buffer, n);
    }
    return text;
}

long WorkingSetMiB(HANDLE process) {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters)) return 0;
    return static_cast<long>(std::max<SIZE_T>(counters.WorkingSetSize, counters.PrivateUsage) >> 20);
}

std::string ExceptionText(DWORD code) {
    struct Known {
        DWORD code;
        const char* name;
    };
    static const Known known[] = {{0xC0000005, "access violation"},          {0xC00000FD, "stack overflow"},
                                  {0xC0000094, "integer division by zero"},  {0xC0000095, "integer overflow"},
                                  {0xC000001D, "illegal instruction"},       {0xC0000096, "privileged instruction"},
                                  {0xC0000409, "stack buffer overrun"},      {0xC0000374, "heap corruption"},
                                  {0xC000008E, "floating-point division by zero"}, {0x80000003, "breakpoint"}};
    char text[64];
    std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(code));
    for (const Known& entry : known)
        if (entry.code == code) return std::string(text) + " (" + entry.name + ")";
    return text;
}

// The address a module's own numbering gives an offset (its preferred base plus the offset), which
// addr2line reads with the module's debug information.
unsigned long long PreferredAddress(const std::string& module, std::uintptr_t offset) {
    std::ifstream file(module, std::ios::binary);
    IMAGE_DOS_HEADER dos{};
    IMAGE_NT_HEADERS64 nt{};
    if (!file.read(reinterpret_cast<char*>(&dos), sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return offset;
    if (!file.seekg(dos.e_lfanew) || !file.read(reinterpret_cast<char*>(&nt), sizeof nt) || nt.Signature != IMAGE_NT_SIGNATURE ||
        nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
        return offset;
    return nt.OptionalHeader.ImageBase + offset;
}

// Module and address of each recorded frame: a Windows program has no reader for the DWARF debug
// information MinGW writes, so the names come from addr2line, run by whoever reads the report.
std::vector<std::string> Described(const CrashRecord& record) {
    std::vector<std::string> lines;
    const int frames = std::min(static_cast<int>(record.frames), CrashRecord::kFrames);
    for (int i = 0; i < frames && lines.size() < 20; ++i) {
        const CrashRecord::Frame& frame = record.frame[i];
        const std::string module(frame.module, strnlen(frame.module, sizeof frame.module));
        char line[400];
        if (module.empty()) {
            std::snprintf(line, sizeof line, "#%zu 0x%llx (no module)", lines.size(), static_cast<unsigned long long>(frame.offset));
        } else {
            std::snprintf(line, sizeof line, "#%zu %s+0x%llx, address 0x%llx in the module's own numbering", lines.size(),
                          std::filesystem::path(module).filename().string().c_str(),
                          static_cast<unsigned long long>(frame.offset), PreferredAddress(module, frame.offset));
        }
        lines.push_back(line);
    }
    if (!lines.empty()) lines.push_back("(x86_64-w64-mingw32-addr2line -f -C -e MODULE ADDRESS names each function and line)");
    return lines;
}

// The job every process of the test runs in; ending it ends them all.
HANDLE NewJob() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION |
                                              JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limits.ProcessMemoryLimit = static_cast<SIZE_T>(kMemoryLimitMiB) << 20;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        // Where the memory limit is not offered, the validator's own watch on the working set stands in.
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    return job;
}

int ActiveProcesses(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting, nullptr)) return 0;
    return static_cast<int>(accounting.ActiveProcesses);
}

}  // namespace

unsigned long ThisProcessId() { return GetCurrentProcessId(); }

void TakeChargeOfInterruptsAndOrphans() {
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    // No error dialogs for the test processes, which inherit this: a crash ends the process at once.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

int RunOrderedTest() {
    // The orders, one a line, until the validator closes the pipe: nonce, the result pipe, the crash
    // record, the hang event, test, plugin, host folder, sandbox root, strictness, seed.
    std::string text;
    char buffer[4096];
    for (DWORD n = 0; ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &n, nullptr) && n > 0;) text.append(buffer, n);
    std::vector<std::string> orders;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) orders.push_back(line);
    if (orders.size() != 10) return 2;
    const auto resultNumber = Number(orders[1]), mappingNumber = Number(orders[2]), hangNumber = Number(orders[3]),
               strictness = Number(orders[8]), seed = Number(orders[9]);
    if (!resultNumber || !mappingNumber || !hangNumber || !strictness || *strictness > 10 || !seed) return 2;
    // Nothing of the orders stays readable for the plugin.
    if (!std::freopen("NUL", "r", stdin)) return 2;
    const std::string& nonce = orders[0];
    HANDLE result = HandleNumbered(*resultNumber);
    HANDLE mapping = HandleNumbered(*mappingNumber);
    auto* record = static_cast<CrashRecord*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(CrashRecord)));
    CloseHandle(mapping);  // the view stays; the plugin finds no handle to it
    const ValidatorTest* test = nullptr;
    for (auto& candidate : AllTests())
        if (candidate.name == orders[4]) test = &candidate;
    if (!record || !test) return 2;
    RunContext context;
    context.plugin = orders[5];
    context.hostFolder = FromUtf8(orders[6]);
    context.sandboxRoot = FromUtf8(orders[7]);
    context.strictness = static_cast<int>(*strictness);
    context.seed = *seed;

    childRecord = record;
    UseCrashRecord(record);
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mainThread, 0, FALSE, DUPLICATE_SAME_ACCESS);
    ULONG guarantee = 64 << 10;  // room for the handler after a stack overflow
    SetThreadStackGuarantee(&guarantee);
    SetUnhandledExceptionFilter(OnUnhandledException);
    if (HANDLE watcher = CreateThread(nullptr, 0, WatchForHang, HandleNumbered(*hangNumber), 0, nullptr)) CloseHandle(watcher);

    WriteAll(result, ResultMessage(nonce, RunHere(*test, context)));
    CloseHandle(result);
    std::fflush(nullptr);
    return 0;
}

TestProcessEnd RunInOwnProcess(const ValidatorTest& test, const RunContext& context, int timeLimitSeconds,
                               const std::string& nonce) {
    TestProcessEnd end;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0, sizeof(CrashRecord), nullptr);
    auto* record = mapping ? static_cast<CrashRecord*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(CrashRecord)))
                           : nullptr;
    HANDLE hangEvent = CreateEventW(&inherit, TRUE, FALSE, nullptr);
    HANDLE job = NewJob();
    Pipe result, output, orders;
    wchar_t self[4096];
    const DWORD selfLength = GetModuleFileNameW(nullptr, self, 4096);
    PROCESS_INFORMATION process{};
    bool ready = record && hangEvent && job && result.open(false) && output.open(false) && orders.open(true) &&
                 selfLength > 0 && selfLength < 4096;
    if (ready) {
        std::memset(record, 0, sizeof(CrashRecord));
        std::wstring commandLine = L"\"" + std::wstring(self, selfLength) + L"\" " +
                                   std::filesystem::path(kTestProcessOption).wstring();
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = orders.read;
        startup.hStdOutput = output.write;
        startup.hStdError = output.write;
        std::fflush(nullptr);
        ready = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                               &startup, &process);
        // Into the job before its first instruction, so that nothing it starts escapes the count.
        if (ready && !AssignProcessToJobObject(job, process.hProcess)) {
            TerminateProcess(process.hProcess, 1);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            ready = false;
        }
    }
    // Inherited handles keep their numbers in the test's process.
    auto number = [](HANDLE handle) { return std::to_string(reinterpret_cast<std::uintptr_t>(handle)); };
    const std::string orderText = nonce + "\n" + number(result.write) + "\n" + number(mapping) + "\n" + number(hangEvent) +
                                  "\n" + test.name + "\n" + context.plugin + "\n" + host::PathText(context.hostFolder) + "\n" +
                                  host::PathText(context.sandboxRoot) + "\n" + std::to_string(context.strictness) + "\n" +
                                  std::to_string(context.seed) + "\n";
    Pipe::close(orders.read);
    Pipe::close(output.write);
    Pipe::close(result.write);
    if (ready) {
        end.started = true;
        ResumeThread(process.hThread);
        WriteAll(orders.write, orderText);
        Pipe::close(orders.write);

        long outputBytes = 0;
        bool timedOut = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
        auto collect = [&] {
            if (end.message.size() < (1u << 20)) end.message += Available(result.read);
            const std::string said = Available(output.read);
            outputBytes += static_cast<long>(said.size());
            if (outputBytes <= (kOutputLimitMiB << 20)) std::fwrite(said.data(), 1, said.size(), stderr);
        };
        for (bool exited = false; !exited;) {
            exited = WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0;
            collect();
            if (exited) break;
            if (interrupted) {
                end.stop = "interrupted";
                end.interrupted = true;
            } else if (outputBytes > (kOutputLimitMiB << 20)) {
                end.stop = "it wrote more than " + std::to_string(kOutputLimitMiB) + " MiB to standard output and error";
            } else if (WorkingSetMiB(process.hProcess) > kMemoryLimitMiB) {
                end.stop = "it held more than " + std::to_string(kMemoryLimitMiB) + " MiB of memory";
            } else if (std::chrono::steady_clock::now() > deadline) {
                timedOut = true;
                end.stop = "it timed out after " + std::to_string(timeLimitSeconds) + " s (the time limit; --timeout sets another)";
                SetEvent(hangEvent);  // its backtrace, if it lets us
                for (int wait = 0; wait < 100 && record->signal != kHangRecorded; ++wait) Sleep(10);
            }
            if (!end.stop.empty()) {
                TerminateProcess(process.hProcess, 1);
                WaitForSingleObject(process.hProcess, 10000);
                break;
            }
        }
        // What is still in the pipes; a helper that holds them open cannot keep the validator waiting.
        collect();
        end.strays = ActiveProcesses(job);
        TerminateJobObject(job, 1);

        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        const int cause = record->signal;
        if (end.stop.empty() && cause != 0 && cause != kHangRecorded)
            end.crash = ExceptionText(static_cast<DWORD>(cause));
        else if (end.stop.empty() && (status & 0xC0000000u) == 0xC0000000u)  // an error status: the handler never ran
            end.crash = ExceptionText(status);
        end.exitStatus = static_cast<int>(status);
        if (record->frames > 0 && (timedOut || !end.crash.empty())) end.backtrace = Described(*record);
        end.whereabouts = Whereabouts(*record);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    if (record) UnmapViewOfFile(record);
    for (HANDLE handle : {mapping, hangEvent, job})
        if (handle) CloseHandle(handle);
    return end;
}

}  // namespace travenor::validator

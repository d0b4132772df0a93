#include "tests/support/HostProgram.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/TemporaryFolder.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace testing_support {
namespace {

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

#if defined(_WIN32)

// A Windows program's standard streams are text streams: the host writes CRLF where Linux writes LF.
std::string WithoutCarriageReturns(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

std::wstring Wide(const std::string& utf8) {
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
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(file.c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, &inherit,
                       forWriting ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

#else

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

#endif

}  // namespace

#if defined(_WIN32)

ProgramRun HostProgram::run() const {
    ProgramRun run;
    if (!feed.empty() || interruptAfter > 0) {
        run.err = "HostProgram: a shell feed or an interrupt needs a POSIX shell";
        return run;
    }
    TemporaryFolder streams("streams");
    std::ofstream(streams / "in", std::ios::binary) << input;
    HANDLE in = InheritableFile(streams / "in", false);
    HANDLE out = InheritableFile(streams / "out", true);
    HANDLE err = InheritableFile(streams / "err", true);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in, startup.hStdOutput = out, startup.hStdError = err;
    std::wstring commandLine = L"\"" + HostProgramFile().wstring() + L"\" " + Wide(arguments);
    const std::filesystem::path folder = workFolder.empty() ? streams.path() : workFolder;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                       &process)) {
        DWORD code = 0;
        if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0 &&
            GetExitCodeProcess(process.hProcess, &code))
            run.exitCode = static_cast<int>(code);
        else
            TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    for (HANDLE handle : {in, out, err})
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    run.out = WithoutCarriageReturns(ReadAll(streams / "out"));
    run.err = WithoutCarriageReturns(ReadAll(streams / "err"));
    return run;
}

#else

ProgramRun HostProgram::run() const {
    TemporaryFolder streams("streams");
    std::ofstream(streams / "in", std::ios::binary) << input;
    std::string source = feed.empty() ? "cat " + Quoted(streams / "in") : feed;
    // Interrupted, the program still has the rest of the two minutes to end by itself.
    const std::string timeout = interruptAfter > 0 ? "timeout --preserve-status -s INT -k 120 " +
                                                         std::to_string(interruptAfter) + " "
                                                   : std::string("timeout 120 ");
    std::string command = "cd " + Quoted(workFolder.empty() ? streams.path() : workFolder) + " && { " + source +
                          "; } | " + timeout + HOST_PROGRAM_PATH " " + arguments + " >" + Quoted(streams / "out") +
                          " 2>" + Quoted(streams / "err");
    ProgramRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadAll(streams / "out");
    run.err = ReadAll(streams / "err");
    return run;
}

#endif

}  // namespace testing_support

#include "validator/IsolatedRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace travenor::validator {
namespace {

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

[[noreturn]] void RunChild(const ValidatorTest& test, const RunContext& context, int fd, int timeoutSeconds) {
    alarm(static_cast<unsigned>(timeoutSeconds));
    Outcome outcome;
    try {
        outcome = test.run(context);
    } catch (const std::exception& e) {
        outcome = Fail(std::string("an exception escaped: ") + e.what());
    }
    WriteAll(fd, (outcome.passed ? "P" : "F") + outcome.sentence);
    close(fd);
    // A normal exit, so that the leak checker of a sanitized build has its say.
    std::exit(0);
}

}  // namespace

Outcome RunIsolated(const ValidatorTest& test, const RunContext& context, int timeoutSeconds) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return Fail("the validator could not make a pipe for the test");
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return Fail("the validator could not start a process for the test");
    if (child == 0) {
        close(pipeEnds[0]);
        RunChild(test, context, pipeEnds[1], timeoutSeconds);
    }
    close(pipeEnds[1]);
    std::string message;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        message.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        if (signal == SIGALRM)
            return Fail("test " + test.name + " timed out after " + std::to_string(timeoutSeconds) + " s");
        const char* name = sigabbrev_np(signal);
        return Fail("test " + test.name + " crashed with signal " + std::to_string(signal) + " (SIG" +
                    (name ? name : "?") + ")");
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (message.empty())
        return Fail("test " + test.name + " stopped with exit status " + std::to_string(code) +
                    " before it finished: a sanitizer report or an exit inside the plugin (see above)");
    Outcome outcome{message[0] == 'P', message.substr(1)};
    if (code != 0)
        return Fail(outcome.sentence + "; but the process then exited with status " + std::to_string(code) +
                    ": a leak or sanitizer report (see above)");
    return outcome;
}

}  // namespace travenor::validator

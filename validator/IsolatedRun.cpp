/*
 * Runs one test in a child process and turns the way that process ended into a verdict.
 * RunIsolated gives the test a fresh sandbox folder and a random nonce, hands both to
 * RunInOwnProcess, removes the folder again, and passes the ended process to Judge. RunHere runs a
 * test in the calling process. ResultMessage encodes an outcome as the nonce, one verdict letter
 * and the sentence, which is the form Judge decodes. A result counts only when it carries the
 * nonce drawn for that run.
 */
#include "validator/IsolatedRun.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <random>

#include "validator/Breadcrumb.h"

namespace travenor::validator {
namespace {

// Four 32-bit draws, each printed as eight hex digits, give a 32-character nonce; the 40-byte
// buffer holds it and its terminating NUL.
std::string HexNonce() {
    std::random_device device;
    char text[40];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", device(), device(), device(), device());
    return text;
}

}  // namespace

Outcome RunHere(const ValidatorTest& test, const RunContext& context) {
    // The plugin is watched before the test body runs, so its calls are already tracked when the
    // test starts.
    ThePluginCalls().watch(context.plugin);
    try {
        return test.run(context);
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported against the per-test limit rather than as a generic
        // exception, and so this handler must come before the std::exception one.
        return Fail("it asked for more memory than the " + std::to_string(kMemoryLimitMiB) + " MiB a test may hold");
    } catch (const std::exception& e) {
        return Fail(std::string("an exception escaped: ") + e.what());
    }
}

std::string ResultMessage(const std::string& nonce, const Outcome& outcome) {
    // Any verdict other than Pass or Skip is encoded as 'F'.
    const char verdict = outcome.verdict == Verdict::Pass ? 'P' : outcome.verdict == Verdict::Skip ? 'S' : 'F';
    return nonce + verdict + outcome.sentence;
}

Outcome Judge(const TestProcessEnd& end, const std::string& nonce) {
    // The message must be strictly longer than the nonce, so a verdict letter follows it. For
    // example, the nonce followed by "Pok" decodes as Pass with the sentence "ok". Any letter
    // other than P or S decodes as Fail.
    const bool resultCame = end.message.size() > nonce.size() && end.message.compare(0, nonce.size(), nonce) == 0;
    Outcome reported;
    if (resultCame) {
        const char verdict = end.message[nonce.size()];
        reported = {verdict == 'P' ? Verdict::Pass : verdict == 'S' ? Verdict::Skip : Verdict::Fail,
                    end.message.substr(nonce.size() + 1)};
    }
    Outcome outcome;
    // Causes are ranked: no start, then a stop, a crash, a missing result, and a nonzero exit. The
    // test's own verdict is used only when none of these applies.
    if (!end.started) {
        outcome = Fail("the validator could not start a process for the test");
    } else if (!end.stop.empty()) {
        outcome = Fail(end.stop + end.whereabouts);
    } else if (!end.crash.empty()) {
        outcome = Fail("it crashed with " + end.crash + end.whereabouts);
    } else if (!resultCame) {
        outcome = Fail("the test's process ended with exit status " + std::to_string(end.exitStatus) +
                       " before the test finished" + end.whereabouts +
                       (end.exitStatus == 0 ? ": something called exit inside the test"
                                            : ": a sanitizer report or an exit inside the plugin (see above)"));
    } else if (end.exitStatus != 0) {
        outcome = Fail(reported.sentence + "; but the process then exited with status " + std::to_string(end.exitStatus) +
                       ": a leak or sanitizer report (see above)");
    } else {
        outcome = reported;
    }
    // A process left running turns a pass or skip into a failure; a failure keeps its own sentence
    // and gets a note appended.
    if (end.strays > 0 && outcome.verdict != Verdict::Fail)
        outcome = Fail("it left a process of its own running after the test (the validator ended it)");
    else if (end.strays > 0)
        outcome.sentence += "; and it left a process of its own running (the validator ended it)";
    return outcome;
}

IsolatedRun RunIsolated(const ValidatorTest& test, RunContext context, int timeLimitSeconds) {
    context.sandboxRoot = std::filesystem::temp_directory_path() /
                          ("travenor-validate-" + std::to_string(ThisProcessId()) + "-" + test.name);
    std::error_code ignored;
    // Whatever an earlier run left under the same name is removed before the folder is recreated.
    // Filesystem errors are ignored here and after the run.
    std::filesystem::remove_all(context.sandboxRoot, ignored);
    std::filesystem::create_directories(context.sandboxRoot, ignored);
    const std::string nonce = HexNonce();
    const TestProcessEnd end = RunInOwnProcess(test, context, timeLimitSeconds, nonce);
    std::filesystem::remove_all(context.sandboxRoot, ignored);
    IsolatedRun run;
    run.outcome = Judge(end, nonce);
    run.backtrace = end.backtrace;
    run.interrupted = end.interrupted;
    return run;
}

}  // namespace travenor::validator

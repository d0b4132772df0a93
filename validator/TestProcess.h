// One test's process, as each platform's process box runs it: the box starts the process, keeps the
// clock and the limits outside it, collects what it said, ends what it left behind, and reports how it
// ended; judging that end is the same on every platform (IsolatedRun).
#pragma once
#include <string>
#include <vector>

#include "validator/ValidatorTest.h"

namespace travenor::validator {

// What a test's process may hold and write.
inline constexpr long kMemoryLimitMiB = 2048;
inline constexpr long kOutputLimitMiB = 8;
inline constexpr long kFileSizeLimitMiB = 256;

struct TestProcessEnd {
    bool started = false;            // false: the box could not start a process at all
    std::string stop;                // why the validator ended it; empty when it ended by itself
    bool interrupted = false;        // the stop was Ctrl-C
    std::string crash;               // what ended it, "signal 11 (SIGSEGV)" or "exception 0xC0000005 (...)"; empty if it exited
    int exitStatus = 0;              // when it exited
    std::string message;             // what came on the result channel, nonce first
    int strays = 0;                  // processes of its own it left running, which the box ended
    std::string whereabouts;         // ", in STEP, CALLBACK": where it was when it stopped
    std::vector<std::string> backtrace;  // of a crash or hang, innermost first
};

// Ctrl-C and termination end the running test's processes and sandbox, not the validator at once;
// helpers a plugin starts are the validator's to end when their parent goes.
void TakeChargeOfInterruptsAndOrphans();

// Runs `test` in a process of its own, which writes `nonce` and its verdict on a channel no plugin is
// told of.
TestProcessEnd RunInOwnProcess(const ValidatorTest& test, const RunContext& context, int timeLimitSeconds,
                               const std::string& nonce);

// Inside the test's process: the test's own verdict, an escaping exception or a failed allocation
// included, and the message that carries it to the validator.
Outcome RunHere(const ValidatorTest& test, const RunContext& context);
std::string ResultMessage(const std::string& nonce, const Outcome& outcome);

// The process's name and number, for folders that must not collide between validators.
unsigned long ThisProcessId();

#if defined(_WIN32)
// Windows has no fork: the validator starts itself again with this as its only argument, and that
// process reads its orders from standard input, runs one test and ends. Not for users.
inline constexpr char kTestProcessOption[] = "--test-process";
int RunOrderedTest();
#endif

}  // namespace travenor::validator

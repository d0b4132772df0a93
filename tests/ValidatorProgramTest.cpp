// travenor-validate as a user runs it: it passes a sound plugin and a busy one, fails each plugin
// broken on purpose with a sentence that names the fault, and replays a run from its seed.
#include <gmock/gmock.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

using testing::ContainsRegex;
using testing::HasSubstr;

namespace {

struct ValidatorRun {
    int status = -1;
    std::string output;
    std::string lastLine() const {
        auto end = output.find_last_not_of('\n');
        auto start = output.rfind('\n', end);
        return output.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
    }
};

ValidatorRun Validate(const std::string& arguments) {
    ValidatorRun run;
    const std::string command = std::string(VALIDATOR_PATH) + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

const std::string kBroken = std::string("--folder ") + BROKEN_PLUGIN_FOLDER;

}  // namespace

TEST(Validator, PassesKorvaneAndSaysHowToReplay) {
    ValidatorRun run = Validate("Korvane --strictness 1 --seed 7");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Validating Korvane at strictness 1, seed 7 (replay with --seed 7)"));
    EXPECT_THAT(run.output, HasSubstr("PASS descriptor"));
    EXPECT_THAT(run.lastLine(), ContainsRegex("^[0-9]+ passed, 0 failed$"));
}

struct BrokenCase {
    const char* plugin;
    const char* test;
    const char* sentence;     // a pattern in the failing test's sentence
    bool needsSanitizer;
};

class BrokenPlugin : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenPlugin, FailsWithASentenceNamingTheFault) {
    const BrokenCase& c = GetParam();
#ifndef KORVANE_SANITIZED
    if (c.needsSanitizer) GTEST_SKIP() << "only a sanitized build sees a write to freed memory";
#endif
    ValidatorRun run = Validate(std::string(c.plugin) + " " + kBroken + " --strictness 2 --seed 3 --test " + c.test);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr(std::string("FAIL ") + c.test)) << run.output;
    EXPECT_THAT(run.output, ContainsRegex(c.sentence)) << run.output;
    EXPECT_EQ(run.lastLine(), "0 passed, 1 failed");
}

INSTANTIATE_TEST_SUITE_P(
    Validator, BrokenPlugin,
    testing::Values(
        BrokenCase{"LeakingDeleteMe", "load-unload", "its deleteMe left the plugin object alive \\(leaked\\)", false},
        BrokenCase{"NonFiniteLine", "game-state-chaos", "it drew a line with a non-finite coordinate", false},
        // A sanitized build catches the fault itself and reports it before the process ends.
        BrokenCase{"CrashInMatch", "game-state-chaos",
                   "test game-state-chaos (crashed with signal 11 \\(SIGSEGV\\)|stopped with exit status 1 before it "
                   "finished: a sanitizer report)",
                   false},
        BrokenCase{"TimerIntoFreedMemory", "unload-mid-match", "a sanitizer report", true}),
    [](const auto& info) { return std::string(info.param.plugin); });

// Busy every tick for an hour of game time, in every way a plugin can hand the host something to keep.
// The hour does not shrink with strictness; a higher one gives the sanitized build's slower run the
// time it needs.
TEST(Validator, HostMemoryStaysFlatUnderABusyPlugin) {
    ValidatorRun run = Validate("BusyEveryTick " + kBroken + " --strictness 5 --seed 1 --test flat-memory");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("PASS flat-memory")) << run.output;
    EXPECT_THAT(run.output, HasSubstr("3888000 console lines queued, 432003 registrations")) << run.output;
    EXPECT_EQ(run.lastLine(), "1 passed, 0 failed");
}

TEST(Validator, TheSameSeedReplaysTheSameFailure) {
    const std::string arguments = "NonFiniteLine " + kBroken + " --strictness 2 --seed 11 --test game-state-chaos";
    ValidatorRun first = Validate(arguments), second = Validate(arguments);
    auto sentence = [](const ValidatorRun& run) {
        auto at = run.output.find("FAIL game-state-chaos");
        auto colon = run.output.find("): ", at);  // after the time taken, which may differ
        return at == std::string::npos ? std::string() : run.output.substr(colon, run.output.find('\n', colon) - colon);
    };
    ASSERT_THAT(sentence(first), HasSubstr("at step ")) << first.output;
    EXPECT_EQ(sentence(first), sentence(second));
}

TEST(Validator, FailuresOnlyHidesPassesAndUnknownTestsAreRefused) {
    ValidatorRun run = Validate("NonFiniteLine " + kBroken + " --strictness 1 --seed 5 --failures-only");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.output, testing::Not(HasSubstr("PASS ")));
    EXPECT_THAT(run.output, HasSubstr("FAIL "));
    EXPECT_EQ(Validate("Korvane --test no-such-test").status, 2);
    EXPECT_EQ(Validate("NoSuchPlugin --test descriptor --seed 1").status, 1);
}

// travenor-validate as a user runs it: it passes a sound plugin and a busy one, fails each plugin
// broken on purpose with a sentence that names the fault, keeps a misbehaving plugin in its box,
// replays a failure from its replay line, and writes a JUnit report a CI system can read.
#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/HostProgram.h"
#include "tests/support/TemporaryFolder.h"

#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;
#endif

using testing::HasSubstr;
using testing_support::HostProgram;
using testing_support::TemporaryFolder;

namespace {

// A search with the standard library's regular expressions, the same on every platform (GoogleTest's
// own on Windows knows no bracket expressions).
MATCHER_P(Finds, pattern, "contains regular expression \"" + std::string(pattern) + "\"") {
    return std::regex_search(std::string(arg), std::regex(pattern));
}

struct ValidatorRun {
    int status = -1;
    std::string output;
    double seconds = 0;
    std::string lastLine() const {
        auto end = output.find_last_not_of('\n');
        auto start = output.rfind('\n', end);
        return output.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
    }
};

// A temporary folder of its own for each run, so that what a run leaves behind can be seen.
struct OwnTemp {
    TemporaryFolder folder{"validator"};
    const std::filesystem::path& path = folder.path();
    bool empty() const { return std::filesystem::is_empty(path); }
    // What points the validator's temporary files there.
    std::vector<std::string> environment() const {
#if defined(_WIN32)
        return {"TMP=" + path.string(), "TEMP=" + path.string()};
#else
        return {"TMPDIR=" + path.string()};
#endif
    }
};

// stderr is left out unless asked for: sanitizer reports of broken plugins belong there.
ValidatorRun Validate(const std::string& arguments, const OwnTemp* temp = nullptr, bool withErrors = false,
                      const std::filesystem::path& workFolder = {}) {
    HostProgram validator(arguments, {}, workFolder);
    validator.program = VALIDATOR_PATH;
    validator.timeLimitSeconds = 900;
    if (temp) validator.environment = temp->environment();
    const auto start = std::chrono::steady_clock::now();
    const testing_support::ProgramRun run = validator.run();
    return {run.exitCode, run.out + (withErrors ? run.err : ""),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// Processes still running that a run started: on Linux those whose environment names its folder; on
// Windows, where no process can read another's environment, those that were not running before it.
class Strays {
public:
    explicit Strays(const OwnTemp& temp) : temp_(temp), before_(Running()) {}
    int count() const {
#if defined(_WIN32)
        int strays = 0;
        for (auto pid : Running()) strays += before_.contains(pid) ? 0 : 1;
        return strays;
#else
        int count = 0;
        const std::string marker = temp_.environment().front();
        for (auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream environment(entry.path() / "environ", std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(environment)), std::istreambuf_iterator<char>());
            if (text.find(marker + '\0') != std::string::npos || text.ends_with(marker)) ++count;
        }
        return count;
#endif
    }

private:
    static std::set<unsigned long> Running() {
        std::set<unsigned long> pids;
#if defined(_WIN32)
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (bool more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
            pids.insert(entry.th32ProcessID);
        CloseHandle(snapshot);
#endif
        return pids;
    }
    const OwnTemp& temp_;
    std::set<unsigned long> before_;
};

const std::string kBroken = std::string("--folder ") + BROKEN_PLUGIN_FOLDER;

}  // namespace

TEST(Validator, PassesKorvaneSkipsWhatItCannotCheckAndSaysSo) {
    ValidatorRun run = Validate("Korvane --strictness 1 --seed 7");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Validating Korvane at strictness 1, seed 7 (replay with --seed 7)"));
    EXPECT_THAT(run.output, Finds("PASS descriptor \\([0-9.]+ s of [0-9]+ s\\)"));
    EXPECT_THAT(run.output, HasSubstr("SKIP console-chaos: it runs from strictness 2"));
    EXPECT_THAT(run.lastLine(), Finds("^[0-9]+ passed, 0 failed, 2 skipped$"));
}

TEST(Validator, ARunWhereEveryTestSkippedFails) {
    // Beside CrashInMatch there is no companion and no package: neither test has anything to check.
    ValidatorRun run = Validate("CrashInMatch " + kBroken + " --seed 1 --test companion-order --test installer");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("SKIP companion-order"));
    EXPECT_THAT(run.output, HasSubstr("nothing to check: the host has no package to install"));
    EXPECT_THAT(run.output, HasSubstr("Every test was skipped: nothing was checked."));
    EXPECT_EQ(run.lastLine(), "0 passed, 0 failed, 2 skipped");
}

TEST(Validator, ACostNeverIncurredIsNotReportedAsMeasured) {
    // The companion has no hook and no drawable: zero figures would read as a measurement.
    ValidatorRun run = Validate("NetcodePlugin --strictness 1 --seed 3 --test frame-cost");
    EXPECT_THAT(run.output, HasSubstr("SKIP frame-cost"));
    EXPECT_THAT(run.output, HasSubstr("nothing to check: it registered no hook and no drawable"));
    EXPECT_EQ(run.lastLine(), "0 passed, 0 failed, 1 skipped");
}

struct BrokenCase {
    const char* plugin;
    const char* arguments;    // the test to run and what else shapes it
    const char* sentence;     // a pattern in the failing test's sentence
    bool needsSanitizer;
    int mostSeconds;          // the run's own time limit, with room for symbolizing
};

class BrokenPlugin : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenPlugin, FailsWithASentenceInTimeLeavingNothingBehind) {
    const BrokenCase& c = GetParam();
#ifndef KORVANE_SANITIZED
    if (c.needsSanitizer) GTEST_SKIP() << "only a sanitized build sees a write to freed memory";
#endif
    OwnTemp temp;
    const Strays strays(temp);
    ValidatorRun run = Validate(std::string(c.plugin) + " " + kBroken + " --seed 3 " + c.arguments, &temp);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output, Finds(std::string("FAIL [a-z-]+ \\([0-9.]+ s of [0-9]+ s\\): .*") + c.sentence)) << run.output;
    EXPECT_EQ(run.lastLine(), "0 passed, 1 failed, 0 skipped");
    EXPECT_LT(run.seconds, c.mostSeconds) << run.output;
    EXPECT_TRUE(temp.empty()) << "a sandbox was left in " << temp.path;
    EXPECT_EQ(strays.count(), 0) << "a process of the run outlived it";
}

INSTANTIATE_TEST_SUITE_P(
    Validator, BrokenPlugin,
    testing::Values(
        BrokenCase{"LeakingDeleteMe", "--strictness 2 --test load-unload", "its deleteMe left the plugin object alive \\(leaked\\)", false, 60},
        BrokenCase{"NonFiniteLine", "--strictness 2 --test game-state-chaos", "it drew a line with a non-finite coordinate", false, 60},
        // A sanitized build catches the fault itself and reports it before the process ends; either
        // way the step and the callback are named.
        BrokenCase{"CrashInMatch", "--strictness 2 --test game-state-chaos",
                   "(crashed with signal 11 \\(SIGSEGV\\)|crashed with exception 0xC0000005 \\(access violation\\)|"
                   "ended with exit status 1 before the test finished), in game "
                   "state [0-9]+ of 600, inside CrashInMatch's hook after \"Function TAGame.Car_TA.SetVehicleInput\"",
                   false, 60},
        BrokenCase{"TimerIntoFreedMemory", "--strictness 2 --test unload-mid-match", "a sanitizer report", true, 60},
        BrokenCase{"HangsIgnoringAlarm", "--test game-state-chaos --timeout 3",
                   "it timed out after 3 s \\(the time limit; --timeout sets another\\), in game state [0-9]+ of 1500, "
                   "inside HangsIgnoringAlarm's hook",
                   false, 30},
        BrokenCase{"ForksHelper", "--test descriptor", "it left a process of its own running after the test", false, 60},
        BrokenCase{"HoardsMemory", "--test game-state-chaos",
                   "(it asked for more memory than the 2048 MiB a test may hold|it held more than 2048 MiB of memory)",
                   false, 120},
        BrokenCase{"FakesResult", "--test game-state-chaos",
                   "the test's process ended with exit status 0 before the test finished, in game state [0-9]+ of "
                   "1500, inside FakesResult's hook",
                   false, 60},
        // Ten seconds into a 4v4: only the long tests of a high strictness get there.
        BrokenCase{"CrashOnTenThousandthInput", "--strictness 10 --test flat-memory",
                   "(crashed with signal 11 \\(SIGSEGV\\)|crashed with exception 0xC0000005 \\(access violation\\)|"
                   "ended with exit status 1 before the test finished), in "
                   "minute 1 of the first half hour of a 4v4",
                   false, 300}),
    [](const auto& info) { return std::string(info.param.plugin); });

TEST(Validator, ACrashReportHasABacktraceWithFunctionNames) {
    ValidatorRun run = Validate("CrashInMatch " + kBroken + " --strictness 2 --seed 3 --test game-state-chaos", nullptr, true);
#if defined(_WIN32)
    // A Windows program has no reader for MinGW's debug information: module, offset, and the address
    // addr2line takes.
    EXPECT_THAT(run.output, Finds("#0 CrashInMatch\\.dll\\+0x[0-9a-f]+, address 0x[0-9a-f]+ in the module's own numbering"))
        << run.output;
#else
    // Ours, or the sanitizer's: either names the plugin's own function, in its module, with a source line.
    EXPECT_THAT(run.output, Finds("#0 [^\n]*BrokenPlugin::onLoad[^\n]*(:[0-9]+[^\n]*CrashInMatch|CrashInMatch[^\n]*:[0-9]+)")) << run.output;
#endif
}

// Busy every tick for an hour of game time, in every way a plugin can hand the host something to keep.
// The hour does not shrink with strictness; a higher one gives the sanitized build's slower run the
// time it needs.
TEST(Validator, HostMemoryStaysFlatUnderABusyPlugin) {
    ValidatorRun run = Validate("BusyEveryTick " + kBroken + " --strictness 5 --seed 1 --test flat-memory");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("PASS flat-memory")) << run.output;
    EXPECT_THAT(run.output, HasSubstr("3888000 console lines queued, 432003 registrations")) << run.output;
    EXPECT_EQ(run.lastLine(), "1 passed, 0 failed, 0 skipped");
}

TEST(Validator, PastingTheReplayLineReproducesTheFailure) {
    ValidatorRun first = Validate("NonFiniteLine " + kBroken + " --strictness 2");  // a seed of its own
    ASSERT_EQ(first.status, 1) << first.output;
    std::smatch replay;
    ASSERT_TRUE(std::regex_search(first.output, replay, std::regex("\nReplay: travenor-validate (.*)\n"))) << first.output;
    // Pasted from elsewhere: the folder in the line must not depend on where it was run.
    ValidatorRun again = Validate(replay[1].str(), nullptr, false, "/");
    auto failures = [](const std::string& output) {
        std::string lines;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("FAIL ")) lines += line.substr(0, line.find(" (")) + line.substr(line.find("): ") + 1) + "\n";
        return lines;
    };
    EXPECT_THAT(failures(first.output), HasSubstr("FAIL game-state-chaos: at step "));
    EXPECT_EQ(failures(again.output), failures(first.output)) << again.output;
    EXPECT_THAT(again.lastLine(), Finds("^0 passed, [1-9][0-9]* failed, 0 skipped$"));
}

TEST(Validator, FailuresOnlyHidesPassesAndSkips) {
    ValidatorRun run = Validate("NonFiniteLine " + kBroken + " --strictness 1 --seed 5 --failures-only");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.output, testing::Not(Finds("(PASS|SKIP) ")));
    EXPECT_THAT(run.output, HasSubstr("FAIL "));
}

TEST(Validator, HelpGoesToStandardOutputAndListsEveryTest) {
    ValidatorRun help = Validate("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.output, HasSubstr("usage: travenor-validate NAME"));
    ValidatorRun list = Validate("--list");
    EXPECT_EQ(list.status, 0);
    std::smatch row;
    int tests = 0;
    for (auto at = list.output.cbegin(); std::regex_search(at, list.output.cend(), row, std::regex("\\| `([a-z-]+)` \\|"));
         at = row.suffix().first, ++tests)
        EXPECT_THAT(help.output, HasSubstr("  " + row[1].str() + " ")) << row[1];
    EXPECT_GT(tests, 5);
    ValidatorRun version = Validate("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "travenor-validate " TRAVENOR_KIT_VERSION "\n");
}

// The README's table is --list's, row for row: a test declared, renamed or changed shows up there.
TEST(Validator, TheReadmeTableIsTheListOfTests) {
    std::ifstream in(README_PATH);
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ValidatorRun list = Validate("--list");
    ASSERT_EQ(list.status, 0);
    EXPECT_THAT(readme, HasSubstr("\n" + list.output + "\n")) << "put this table into the README:\n" << list.output;
}

struct WrongCommandLine {
    std::string arguments;
    std::string says;
};

// A folder's plugins/ as the validator names it: absolute, with the platform's separators.
std::string PluginsIn(const std::filesystem::path& folder) { return (std::filesystem::absolute(folder) / "plugins").string(); }

class ValidatorRefuses : public testing::TestWithParam<WrongCommandLine> {};

TEST_P(ValidatorRefuses, NamingWhatIsWrongInOneLine) {
    ValidatorRun run = Validate(GetParam().arguments, nullptr, true);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr(GetParam().says)) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Validator, ValidatorRefuses,
    testing::Values(
        WrongCommandLine{"Nope", (std::filesystem::path("travenor") / "plugins").make_preferred().string() + " (it holds Korvane, NetcodePlugin; --folder names another host folder)"},
        WrongCommandLine{"Nope --folder " BROKEN_PLUGIN_FOLDER,
                         "no module Nope.dll in " + PluginsIn(BROKEN_PLUGIN_FOLDER) + " (it holds BusyEveryTick, CrashInMatch"},
        WrongCommandLine{"Korvane --folder /nowhere", "no module Korvane.dll in " + PluginsIn("/nowhere") + " (no such folder"},
        WrongCommandLine{"Korvane --strictness 11", "--strictness takes a whole number from 1 to 10, not \"11\""},
        WrongCommandLine{"Korvane --seed abc", "--seed takes a whole number from 0 to 9999999999999999999, not \"abc\""},
        WrongCommandLine{"Korvane --timeout 0", "--timeout takes whole seconds from 1 to 86400, not \"0\""},
        WrongCommandLine{"Korvane --strictness", "--strictness needs a whole number from 1 to 10"},
        WrongCommandLine{"Korvane --bogus", "unknown option \"--bogus\""},
        WrongCommandLine{"Korvane NetcodePlugin", "one plugin at a time: \"NetcodePlugin\" follows \"Korvane\""},
        WrongCommandLine{"Korvane --test no-such-test", "no test named \"no-such-test\"; --list shows them"},
        WrongCommandLine{"", "name the plugin to validate"}));

TEST(Validator, CtrlCEndsTheTestAndRemovesItsSandbox) {
#if defined(_WIN32)
    GTEST_SKIP() << "Ctrl-C reaches a Windows program through a console it shares with the one pressing it; this "
                    "test has no console to share under Wine";
#else
    OwnTemp temp;
    const Strays strays(temp);
    const std::string tmpdir = "TMPDIR=" + temp.path.string();
    std::vector<std::string> words = {VALIDATOR_PATH, "HangsIgnoringAlarm", "--folder", BROKEN_PLUGIN_FOLDER,
                                      "--test", "game-state-chaos", "--timeout", "600"};
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
    environment.push_back(const_cast<char*>(tmpdir.c_str()));
    environment.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t validator = 0;
    ASSERT_EQ(posix_spawn(&validator, VALIDATOR_PATH, &actions, nullptr, argv.data(), environment.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Until the test's sandbox exists, and so the plugin is looping.
    for (int wait = 0; wait < 300 && temp.empty(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_FALSE(temp.empty());
    kill(validator, SIGINT);
    int status = 0;
    waitpid(validator, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    EXPECT_TRUE(temp.empty());
    EXPECT_EQ(strays.count(), 0);
#endif
}

TEST(Validator, WritesAJUnitReportWithEveryVerdict) {
    OwnTemp temp;
    const std::string file = (temp.path / "report.xml").string();
    ValidatorRun run = Validate("CrashInMatch " + kBroken + " --strictness 2 --seed 3 --test descriptor --test companion-order "
                                "--test game-state-chaos --junit " + file);
    EXPECT_EQ(run.status, 1) << run.output;
    std::ifstream in(file);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
#if !defined(_WIN32)  // xmllint is a Linux program
    EXPECT_EQ(std::system(("xmllint --noout " + file + " 2>&1").c_str()), 0) << xml;
#endif
    EXPECT_THAT(xml, Finds("<testsuite name=\"travenor-validate CrashInMatch\" tests=\"3\" failures=\"1\" errors=\"0\" "
                                   "skipped=\"1\" time=\"[0-9.]+\">"));
    EXPECT_THAT(xml, Finds("<testcase classname=\"CrashInMatch\" name=\"descriptor\" time=\"[0-9.]+\">"));
    EXPECT_THAT(xml, HasSubstr("<skipped message=\"nothing to check: no companion is installed beside it\"/>"));
    // The sentence quotes the hooked function: escaped, never ending the attribute early.
    EXPECT_THAT(xml, Finds("<failure message=\"[^\"<>]*inside CrashInMatch&apos;s hook after "
                                   "&quot;Function TAGame.Car_TA.SetVehicleInput&quot;"));
}

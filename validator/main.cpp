// travenor-validate: loads a plugin through the host's own loader and runs named tests on it, each
// in a process of its own. See the README's "Plugin validator" section.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "host/platform/ProgramPlace.h"
#include "validator/IsolatedRun.h"
#include "validator/Report.h"
#include "validator/Sanitizer.h"
#include "validator/ValidatorTest.h"

using namespace travenor::validator;

namespace {

// Everything Parse gathers from the command line. The context is what each test receives; the
// other fields only steer what main prints and writes.
struct Options {
    RunContext context;
    // Tells an explicit --seed 0 apart from the default 0, so main draws a random seed only when
    // no --seed was given.
    bool seeded = false;
    std::vector<std::string> tests;     // as given, in order
    std::optional<int> timeout;         // seconds, for every test
    std::string junit;                  // file for the JUnit report
    bool failuresOnly = false, list = false, help = false, version = false;
};

// The help text ends with one line per test from AllTests: its name, its lowest strictness, and
// its time limit at the default strictness 5.
std::string Usage() {
    std::ostringstream text;
    text << "usage: travenor-validate NAME [--folder DIR] [--strictness 1-10] [--seed S] [--test NAME]...\n"
            "                         [--timeout SECONDS] [--junit FILE] [--failures-only] [--list] [--help] [--version]\n"
            "  NAME               plugin module name, as \"plugin load NAME\" takes it\n"
            "  --folder DIR       host folder holding plugins/ and packages/ (default: travenor/ beside the program)\n"
            "  --strictness N     1 to 10, default 5: higher runs more tests, more rounds and longer play\n"
            "  --seed S           replay a run: every random choice follows from the seed\n"
            "  --test NAME        run only this test (may be given more than once), whatever its strictness\n"
            "  --timeout SECONDS  time limit of every test (default: each test's own, shown by --list; 5 times that\n"
            "                     in a sanitized build)\n"
            "  --junit FILE       also write the results as JUnit XML\n"
            "  --failures-only    print only the tests that fail\n"
            "  --list             the table of tests: strictness, time limit and what each checks\n"
            "  --help             print this and exit\n"
            "  --version          print the validator's version and exit\n"
            "\ntests (from strictness N; time limit at the default strictness):\n";
    // Names shorter than 18 characters are padded to 18 columns, so a 10-character name gets 8
    // spaces; longer names get exactly one space.
    for (auto& test : AllTests())
        text << "  " << test.name << std::string(test.name.size() < 18 ? 18 - test.name.size() : 1, ' ') << "from "
             << test.strictness << ", " << test.timeLimit(5) << " s: " << test.checks << "\n";
    return text.str();
}

std::filesystem::path DefaultHostFolder() { return travenor::host::ExecutableFolder() / "travenor"; }

// Accepts plain decimal digits only, with no sign, spaces or exponent. It returns nullopt for
// empty text, text that is too long or not all digits, and any value outside lowest..highest.
std::optional<unsigned long long> Number(const std::string& text, unsigned long long lowest, unsigned long long highest) {
    // The 19-digit cap keeps stoull from throwing: the largest text it lets through,
    // 9999999999999999999, is still below 2^64.
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const unsigned long long value = std::stoull(text);
    if (value < lowest || value > highest) return std::nullopt;
    return value;
}

// The options, or the one thing wrong with them.
std::optional<Options> Parse(int argc, char** argv, std::string& error) {
    Options options;
    // Set before the loop so that --folder, wherever it appears, overrides it.
    options.context.hostFolder = DefaultHostFolder();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the following argument by advancing i, so the loop does not read it again as an
        // option. When the option is the last argument, it records the error and returns nullopt.
        auto value = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= argc) {
                error = arg + " needs " + what;
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        // If value already failed, its error stands. Otherwise a bad number gets an error naming
        // both, e.g. "--strictness takes a whole number from 1 to 10, not "11"".
        auto number = [&](const char* what, unsigned long long lowest, unsigned long long highest) {
            auto text = value(what);
            if (!text) return std::optional<unsigned long long>();
            auto parsed = Number(*text, lowest, highest);
            if (!parsed) error = arg + " takes " + what + ", not \"" + *text + "\"";
            return parsed;
        };
        if (arg == "--folder") {
            auto folder = value("a folder");
            if (!folder) return std::nullopt;
            options.context.hostFolder = *folder;
        } else if (arg == "--strictness") {
            auto n = number("a whole number from 1 to 10", 1, 10);
            if (!n) return std::nullopt;
            options.context.strictness = static_cast<int>(*n);
        } else if (arg == "--seed") {
            auto n = number("a whole number from 0 to 9999999999999999999", 0, ~0ull);
            if (!n) return std::nullopt;
            options.context.seed = *n;
            options.seeded = true;
        } else if (arg == "--timeout") {
            auto n = number("whole seconds from 1 to 86400", 1, 86400);
            if (!n) return std::nullopt;
            options.timeout = static_cast<int>(*n);
        } else if (arg == "--test") {
            auto name = value("a test name");
            if (!name) return std::nullopt;
            // Names are checked against AllTests while parsing, so a typo stops the run before
            // anything starts. Repeated names are kept here and collapse in main's set.
            bool known = false;
            for (auto& test : AllTests()) known = known || test.name == *name;
            if (!known) {
                error = "no test named \"" + *name + "\"; --list shows them";
                return std::nullopt;
            }
            options.tests.push_back(*name);
        } else if (arg == "--junit") {
            auto file = value("a file name");
            if (!file) return std::nullopt;
            options.junit = *file;
        } else if (arg == "--failures-only") {
            options.failuresOnly = true;
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg.starts_with("-")) {
            error = "unknown option \"" + arg + "\"";
            return std::nullopt;
        } else if (options.context.plugin.empty()) {
            options.context.plugin = arg;
        } else {
            error = "one plugin at a time: \"" + arg + "\" follows \"" + options.context.plugin + "\"";
            return std::nullopt;
        }
    }
    // Only --help, --list and --version may go without a plugin name. Every earlier error has
    // already returned, so this is the only error that can reach the next line.
    if (!options.help && !options.list && !options.version && options.context.plugin.empty()) error = "name the plugin to validate";
    return error.empty() ? std::optional<Options>(options) : std::nullopt;
}

// The modules a host folder offers, by name; empty when it has no plugins/ folder.
std::vector<std::string> ModulesIn(const std::filesystem::path& plugins) {
    std::vector<std::string> names;
    std::error_code error;
    // With an error_code, a missing or unreadable folder yields no entries instead of throwing.
    // The stem turns "Foo.dll" into "Foo".
    for (auto& entry : std::filesystem::directory_iterator(plugins, error))
        if (entry.path().extension() == ".dll") names.push_back(entry.path().stem().string());
    // Sorted, so the list printed after a wrong name reads the same on every run.
    std::sort(names.begin(), names.end());
    return names;
}

// A line that can be pasted into a shell (on Windows, a command prompt) as it stands.
std::string ShellWord(const std::string& word) {
    // Characters that neither shell treats specially, so a word made only of them is printed bare.
    const std::string bare = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./=:+,@";
#if defined(_WIN32)
    // Windows names hold no double quote; drive letters and backslashes need no quoting there.
    if (!word.empty() && word.find_first_not_of(bare + "\\") == std::string::npos) return word;
    // Everything else is wrapped in double quotes with no escaping, relying on Windows names never
    // holding a double quote.
    return "\"" + word + "\"";
#else
    if (!word.empty() && word.find_first_not_of(bare) == std::string::npos) return word;
    // Single quotes turn off every special character. Each embedded quote becomes '\'' (close,
    // escaped quote, reopen), so it's becomes 'it'\''s', and an empty word becomes ''.
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

// Reruns only the failed tests with the same plugin, absolute folder, strictness and seed. Because
// TestSeed uses only the run's seed and the test's name, each rerun test draws the same values.
// --timeout is carried only if it was given; --junit and --failures-only are not carried.
std::string ReplayLine(const Options& options, const std::vector<std::string>& failed) {
    std::string line = "travenor-validate " + ShellWord(options.context.plugin) + " --folder " +
                       ShellWord(std::filesystem::absolute(options.context.hostFolder).lexically_normal().string()) +
                       " --strictness " + std::to_string(options.context.strictness) + " --seed " +
                       std::to_string(options.context.seed);
    for (auto& name : failed) line += " --test " + name;
    if (options.timeout) line += " --timeout " + std::to_string(*options.timeout);
    return line;
}

// Each test draws from its own stream, so selecting tests never changes what one of them does.
std::uint64_t TestSeed(std::uint64_t seed, const std::string& name) {
    // Each byte of the name is xored in and then multiplied, wrapping modulo 2^64, so the same run
    // seed gives each name its own value.
    std::uint64_t h = seed ^ 0x9e3779b97f4a7c15ull;
    for (unsigned char c : name) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

// Any verdict that is neither Pass nor Skip prints as FAIL.
const char* Word(Verdict verdict) { return verdict == Verdict::Pass ? "PASS" : verdict == Verdict::Skip ? "SKIP" : "FAIL"; }

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    // On Windows, a lone argument equal to kTestProcessOption makes this process run
    // RunOrderedTest and return its result, before any option parsing.
    if (argc == 2 && std::string(argv[1]) == kTestProcessOption) return RunOrderedTest();
#endif
    std::string error;
    const std::optional<Options> parsed = Parse(argc, argv, error);
    if (!parsed) {
        std::cerr << "travenor-validate: " << error << " (--help shows the usage)\n";
        // Exit status 2 means the command line was wrong; the same status is used below when the
        // module cannot be found.
        return 2;
    }
    Options options = *parsed;
    // Help, then version, then list: the first of these given wins, each exits 0, and none of them
    // checks the plugin or its folder.
    if (options.help) {
        std::cout << Usage();
        return 0;
    }
    if (options.version) {
        std::cout << "travenor-validate " TRAVENOR_KIT_VERSION "\n";
        return 0;
    }
    if (options.list) {
        // The README's table of tests, as it stands there.
        std::cout << "| test | from strictness | time limit at 1 / 10 | what it checks |\n|---|---|---|---|\n";
        for (auto& test : AllTests())
            std::cout << "| `" << test.name << "` | " << test.strictness << " | " << test.timeLimit(1) << " s / "
                      << test.timeLimit(10) << " s | " << test.checks << " |\n";
        return 0;
    }
    RunContext& context = options.context;
    // Each test's process resolves the folder as the validator does, wherever it runs.
    std::error_code unresolved;
    // Made absolute once so every test's process gets the same folder. If that fails, the path is
    // kept as given.
    if (auto absolute = std::filesystem::absolute(context.hostFolder, unresolved); !unresolved) context.hostFolder = absolute;
    const std::filesystem::path plugins = context.hostFolder / "plugins";
    // Only plugins/NAME.dll is looked for. Otherwise the message says whether the folder is
    // missing, empty, or holds other modules, and the run exits 2 before anything starts.
    if (!std::filesystem::exists(plugins / (context.plugin + ".dll"))) {
        const auto found = ModulesIn(plugins);
        std::string names;
        for (auto& name : found) names += (names.empty() ? "" : ", ") + name;
        std::cerr << "travenor-validate: no module " << context.plugin << ".dll in " << plugins.string() << " ("
                  << (std::filesystem::is_directory(plugins) ? (found.empty() ? "it holds no module" : "it holds " + names)
                                                              : "no such folder")
                  << "; --folder names another host folder)\n";
        return 2;
    }
    if (!options.seeded) {
        std::random_device device;
        // 63 bits: every seed the validator picks is one --seed takes back.
        context.seed = (static_cast<std::uint64_t>(device()) << 31) ^ device();
    }
    // Called once, after the arguments are checked and before the first test starts.
    TakeChargeOfInterruptsAndOrphans();
    // The seed is printed even when it was drawn at random, so any run can be replayed.
    std::cout << "Validating " << context.plugin << " at strictness " << context.strictness << ", seed " << context.seed
              << " (replay with --seed " << context.seed << ")" << std::endl;

    std::vector<TestResult> results;
    std::vector<std::string> failed;
    // An empty set means no --test was given, so tests are picked by strictness.
    const std::set<std::string> selected(options.tests.begin(), options.tests.end());
    for (auto& test : AllTests()) {
        if (!selected.empty() && !selected.contains(test.name)) continue;
        // A --timeout applies as given, unscaled; otherwise the limit is the test's own at this
        // strictness times kBuildSlowness. seconds starts at 0 and stays 0 for a test that never
        // runs.
        TestResult result{test.name, {}, 0.0, options.timeout.value_or(test.timeLimit(context.strictness) * kBuildSlowness), {}};
        // Tests above the strictness are skipped only when no --test was given; a test named with
        // --test always runs.
        if (selected.empty() && test.strictness > context.strictness) {
            result.outcome = {Verdict::Skip, "it runs from strictness " + std::to_string(test.strictness)};
        } else {
            RunContext own = context;
            // The copy takes the test's own seed, so running fewer tests never changes what a
            // selected one draws.
            own.seed = TestSeed(context.seed, test.name);
            const auto start = std::chrono::steady_clock::now();
            IsolatedRun run = RunIsolated(test, own, result.timeLimit);
            result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // An interrupt ends the run at once with status 130: later tests, the JUnit file, the
            // replay line and the totals are not produced.
            if (run.interrupted) {
                std::cout << "Interrupted during " << test.name << "; its processes and sandbox are gone." << std::endl;
                return 130;
            }
            result.outcome = run.outcome;
            result.backtrace = run.backtrace;
        }
        results.push_back(result);
        // Failures are recorded before the --failures-only filter, so the replay line and totals
        // still include tests that were not printed.
        if (result.outcome.verdict == Verdict::Fail) failed.push_back(test.name);
        if (options.failuresOnly && result.outcome.verdict != Verdict::Fail) continue;
        char took[64];
        std::snprintf(took, sizeof took, "%.1f s of %d s", result.seconds, result.timeLimit);
        std::cout << Word(result.outcome.verdict) << " " << test.name;
        // The time is left out only for a skip that took no time, i.e. one skipped for strictness.
        // A test that ran and reported nothing to check still shows its time.
        if (result.outcome.verdict != Verdict::Skip || result.seconds > 0) std::cout << " (" << took << ")";
        std::cout << ": " << result.outcome.sentence << "\n";
        for (auto& frame : result.backtrace) std::cout << "    " << frame << "\n";
        std::cout.flush();
    }
    const Tally tally = Count(results);
    // The JUnit file is written whatever the outcome. If writing fails, only a message is printed
    // and the exit status is unchanged.
    if (!options.junit.empty() && !WriteJUnit(options.junit, context.plugin, results))
        std::cerr << "travenor-validate: could not write " << options.junit << "\n";
    if (!failed.empty()) std::cout << "Replay: " << ReplayLine(options, failed) << "\n";
    if (tally.passed + tally.failed == 0) std::cout << "Every test was skipped: nothing was checked.\n";
    std::cout << tally.passed << " passed, " << tally.failed << " failed, " << tally.skipped << " skipped" << std::endl;
    // Status 0 needs no failure and at least one pass, so a run where every test was skipped exits
    // 1.
    return tally.failed == 0 && tally.passed > 0 ? 0 : 1;
}

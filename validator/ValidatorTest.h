// One named test of the plugin validator: what it needs to run, what it reports, and how each test
// declares itself beside its code (name, lowest strictness, what it checks, its time limit).
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace travenor::validator {

enum class Verdict { Pass, Fail, Skip };

struct Outcome {
    Verdict verdict = Verdict::Pass;
    std::string sentence;              // one sentence a plugin developer can act on
};

inline Outcome Pass(std::string sentence) { return {Verdict::Pass, std::move(sentence)}; }
inline Outcome Fail(std::string sentence) { return {Verdict::Fail, std::move(sentence)}; }
// Nothing of the kind the test checks: the test was not made, and says so.
inline Outcome NothingToCheck(const std::string& why) { return {Verdict::Skip, "nothing to check: " + why}; }

struct RunContext {
    std::string plugin;                // module name, as "plugin load NAME" takes it
    std::filesystem::path hostFolder;  // holds plugins/ and packages/; copied for every sandbox
    std::filesystem::path sandboxRoot; // where this test's sandboxes go; the validator removes it afterwards
    int strictness = 5;                // 1 to 10: how many rounds and steps each test runs
    std::uint64_t seed = 0;            // every random choice follows from it
};

struct ValidatorTest {
    std::string name;
    int strictness;                    // the lowest strictness that runs it
    std::string checks;                // what it checks, for --list, --help and the README
    Outcome (*run)(const RunContext&);
    // Seconds it may take: a floor for a slow (sanitized) build plus what each strictness level adds.
    int baseSeconds;
    int secondsPerLevel;
    int order;                         // its place in a run, lowest first

    int timeLimit(int atStrictness) const { return baseSeconds + secondsPerLevel * atStrictness; }
};

// Every test, in the order they run.
const std::vector<ValidatorTest>& AllTests();

// Declares a test beside its code: `const TestDeclaration kX{{"name", 1, "checks ...", &Run, 20, 4, 30}};`
struct TestDeclaration {
    explicit TestDeclaration(ValidatorTest test);
};

}  // namespace travenor::validator

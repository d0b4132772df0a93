// One named test of the plugin validator: what it needs to run and what it reports.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace travenor::validator {

struct Outcome {
    bool passed = true;
    std::string sentence;              // one sentence a plugin developer can act on
};

inline Outcome Pass(std::string sentence) { return {true, std::move(sentence)}; }
inline Outcome Fail(std::string sentence) { return {false, std::move(sentence)}; }

struct RunContext {
    std::string plugin;                // module name, as "plugin load NAME" takes it
    std::filesystem::path hostFolder;  // holds plugins/ and packages/; copied for every test
    int strictness = 5;                // 1 to 10: how many rounds and steps each test runs
    std::uint64_t seed = 0;            // every random choice follows from it
};

struct ValidatorTest {
    std::string name;
    int strictness;                    // the lowest strictness that runs it
    Outcome (*run)(const RunContext&);
};

const std::vector<ValidatorTest>& AllTests();  // in the order they run

}  // namespace travenor::validator

// The results of a run: the closing count, and a JUnit XML file for CI systems.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "validator/ValidatorTest.h"

namespace travenor::validator {

struct TestResult {
    std::string name;
    Outcome outcome;
    double seconds = 0;
    int timeLimit = 0;
    std::vector<std::string> backtrace;
};

struct Tally {
    int passed = 0, failed = 0, skipped = 0;
};

[[nodiscard]] Tally Count(const std::vector<TestResult>& results);

// Text made safe inside an XML attribute or element: markup escaped, control bytes and invalid
// UTF-8 replaced, since a plugin's own text can end up in a sentence.
[[nodiscard]] std::string XmlText(const std::string& text);

[[nodiscard]] bool WriteJUnit(const std::filesystem::path& file, const std::string& plugin,
                              const std::vector<TestResult>& results);

}  // namespace travenor::validator

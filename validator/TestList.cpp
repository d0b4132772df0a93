#include <algorithm>

#include "validator/ValidatorTest.h"

namespace travenor::validator {
namespace {

// Filled while the program starts, one entry per TestDeclaration, in whatever order the linker chose.
std::vector<ValidatorTest>& Declared() {
    static std::vector<ValidatorTest> tests;
    return tests;
}

}  // namespace

TestDeclaration::TestDeclaration(ValidatorTest test) { Declared().push_back(std::move(test)); }

const std::vector<ValidatorTest>& AllTests() {
    static const std::vector<ValidatorTest> sorted = [] {
        auto tests = Declared();
        std::sort(tests.begin(), tests.end(), [](auto& a, auto& b) { return a.order < b.order; });
        return tests;
    }();
    return sorted;
}

}  // namespace travenor::validator

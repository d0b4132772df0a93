/*
 * Creates a scratch folder per test and removes it afterwards. The name combines the purpose, the
 * process id and the running test, so concurrent processes and tests never share a folder.
 */
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace testing_support {

TemporaryFolder::TemporaryFolder(const std::string& purpose) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside any test current_test_info is null, and "main" takes the test's place.
    std::string name = "korvane-" + purpose + "-" + std::to_string(getpid()) + "-" +
                       (test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("main"));
    // Parameterised tests have "/" in their names.
    for (char& c : name)
        if (c == '/') c = '_';
    path_ = std::filesystem::temp_directory_path() / name;
    // Clears whatever an earlier run with the same name left behind.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // Uses the error_code overload so the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace testing_support

// travenor-validate: loads a plugin through the host's own loader and runs named tests on it, each
// in a child process. See the README's "Plugin validator" section.
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <random>
#include <set>

#include "validator/IsolatedRun.h"
#include "validator/ValidatorTest.h"

using namespace travenor::validator;

namespace {

int Usage() {
    std::cerr << "usage: travenor-validate NAME [--folder DIR] [--strictness 1-10] [--seed S] [--test NAME]...\n"
                 "                         [--failures-only] [--list] [--version]\n"
                 "  NAME              plugin module name, as \"plugin load NAME\" takes it\n"
                 "  --folder DIR      host folder holding plugins/ and packages/ (default: beside the program)\n"
                 "  --strictness N    1 to 10, default 5: higher runs more tests and more rounds\n"
                 "  --seed S          replay a run: every random choice follows from the seed\n"
                 "  --test NAME       run only this test (may be given more than once)\n"
                 "  --failures-only   print only the tests that fail\n"
                 "  --list            list the tests and the strictness each needs\n";
    return 2;
}

std::filesystem::path DefaultHostFolder() {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path("travenor") : exe.parent_path() / "travenor";
}

bool ParseNumber(const std::string& text, unsigned long long& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19) return false;
    out = std::stoull(text);
    return true;
}

// Each test draws from its own stream, so selecting tests never changes what one of them does.
std::uint64_t TestSeed(std::uint64_t seed, const std::string& name) {
    std::uint64_t h = seed ^ 0x9e3779b97f4a7c15ull;
    for (unsigned char c : name) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    RunContext context;
    context.hostFolder = DefaultHostFolder();
    bool failuresOnly = false, list = false, seeded = false;
    std::set<std::string> selected;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        unsigned long long number = 0;
        if (arg == "--folder" && hasValue) context.hostFolder = argv[++i];
        else if (arg == "--strictness" && hasValue && ParseNumber(argv[i + 1], number) && number >= 1 && number <= 10)
            context.strictness = static_cast<int>(number), ++i;
        else if (arg == "--seed" && hasValue && ParseNumber(argv[i + 1], number)) context.seed = number, seeded = true, ++i;
        else if (arg == "--test" && hasValue) selected.insert(argv[++i]);
        else if (arg == "--failures-only") failuresOnly = true;
        else if (arg == "--list") list = true;
        else if (arg == "--version") {
            std::cout << "travenor-validate " TRAVENOR_KIT_VERSION "\n";
            return 0;
        }
        else if (!arg.starts_with("-") && context.plugin.empty()) context.plugin = arg;
        else return Usage();
    }
    if (list) {
        for (auto& test : AllTests()) std::cout << test.name << " (strictness " << test.strictness << ")\n";
        return 0;
    }
    if (context.plugin.empty()) return Usage();
    for (auto& name : selected) {
        bool known = false;
        for (auto& test : AllTests()) known = known || test.name == name;
        if (!known) {
            std::cerr << "travenor-validate: no test named \"" << name << "\"; --list shows them\n";
            return 2;
        }
    }
    if (!seeded) context.seed = std::random_device{}() ^ (static_cast<std::uint64_t>(getpid()) << 32);
    std::cout << "Validating " << context.plugin << " at strictness " << context.strictness << ", seed "
              << context.seed << " (replay with --seed " << context.seed << ")" << std::endl;

    int passed = 0, failed = 0;
    const int timeout = 60 + 30 * context.strictness;
    for (auto& test : AllTests()) {
        if (selected.empty() ? test.strictness > context.strictness : !selected.contains(test.name)) continue;
        RunContext own = context;
        own.seed = TestSeed(context.seed, test.name);
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = RunIsolated(test, own, timeout);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        outcome.passed ? ++passed : ++failed;
        if (outcome.passed && failuresOnly) continue;
        char took[32];
        std::snprintf(took, sizeof took, "%.1f s", seconds);
        std::cout << (outcome.passed ? "PASS " : "FAIL ") << test.name << " (" << took << "): " << outcome.sentence
                  << std::endl;
    }
    if (failed > 0) std::cout << "Replay: travenor-validate " << context.plugin << " --seed " << context.seed
                              << " --strictness " << context.strictness << std::endl;
    std::cout << passed << " passed, " << failed << " failed" << std::endl;
    return failed == 0 ? 0 : 1;
}

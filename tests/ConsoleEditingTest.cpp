// The terminal console's help for typing: which names complete a word, where typed lines are kept
// between runs, and that they are kept.
#include <gmock/gmock.h>

#include <fstream>

#include "host/console/Completion.h"
#include "host/platform/LineEditor.h"
#include "tests/support/HostFixture.h"
#include "tests/support/TemporaryFolder.h"

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing_support::HostTest;
using travenor::host::CompletionsFor;
using travenor::host::HistoryFileIn;
using travenor::host::LineEditor;

namespace {

struct Completion {
    std::string before;                  // the line before the word
    std::string word;
    std::vector<std::string> expected;
};

void PrintTo(const Completion& c, std::ostream* os) { *os << "\"" << c.before << "|" << c.word << "\""; }

class Completions : public testing::TestWithParam<Completion> {};

const std::vector<std::string> kNames = {"tick",      "trv_install",       "spawnBalls", "NETCODE_Log_Level",
                                         "NETCODE_Message_In", "help", "tick", "plugin"};

}  // namespace

TEST_P(Completions, OfferTheNamesThatStartWithTheWord) {
    EXPECT_THAT(CompletionsFor(GetParam().before, GetParam().word, kNames), ElementsAreArray(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Console, Completions,
    testing::Values(
        Completion{"", "t", {"tick", "trv_install"}},             // sorted, each once
        Completion{"", "", {"NETCODE_Log_Level", "NETCODE_Message_In", "help", "plugin", "spawnBalls", "tick",
                            "trv_install"}},
        Completion{"  ", "spa", {"spawnBalls"}},                  // leading blanks are no word
        Completion{"", "NETCODE_M", {"NETCODE_Message_In"}},
        Completion{"", "Tick", {}},                               // names are matched as typed
        Completion{"help ", "pl", {"plugin"}},                    // help's argument is a name too
        Completion{"tick ", "t", {}},                             // other arguments are not
        Completion{"help tick ", "t", {}}));

// The Windows build reads plain lines and keeps no history (nor are its folders POSIX paths).
#if !defined(_WIN32)
struct StateFolders {
    const char* xdgStateHome;
    const char* home;
    std::optional<std::string> expected;
};

void PrintTo(const StateFolders& s, std::ostream* os) {
    *os << (s.xdgStateHome ? s.xdgStateHome : "(unset)") << " " << (s.home ? s.home : "(unset)");
}

class HistoryPlaces : public testing::TestWithParam<StateFolders> {};

TEST_P(HistoryPlaces, FollowTheUsersStateFolder) {
    auto file = HistoryFileIn(GetParam().xdgStateHome, GetParam().home);
    ASSERT_EQ(file.has_value(), GetParam().expected.has_value());
    if (file) {
        EXPECT_EQ(file->generic_string(), *GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Console, HistoryPlaces,
    testing::Values(StateFolders{"/state", "/home/u", "/state/travenor/history"},
                    StateFolders{nullptr, "/home/u", "/home/u/.local/state/travenor/history"},
                    StateFolders{"", "/home/u", "/home/u/.local/state/travenor/history"},
                    StateFolders{"relative", "/home/u", "/home/u/.local/state/travenor/history"},
                    StateFolders{nullptr, nullptr, std::nullopt},
                    StateFolders{nullptr, "", std::nullopt}));

// Lines typed in one run are there for the Up key in the next, in order, blank lines and repeats left out.
TEST(ConsoleHistory, IsWrittenAndReadBackInTheNextRun) {
    testing_support::TemporaryFolder folder("history");
    const auto file = folder / "state" / "travenor" / "history";
    {
        LineEditor first("> ", file, 1000, nullptr);
        for (const char* line : {"match start balls 2", "   ", "tick 5", "tick 5", "echo two  words \"quoted\""})
            first.remember(line);
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    LineEditor next("> ", file, 1000, nullptr);
    EXPECT_THAT(next.history(), ElementsAre("match start balls 2", "tick 5", "echo two  words \"quoted\""));
}

TEST(ConsoleHistory, KeepsOnlyTheLatestLines) {
    testing_support::TemporaryFolder folder("history");
    const auto file = folder / "history";
    {
        LineEditor first("> ", file, 2, nullptr);
        for (const char* line : {"one", "two", "three"}) first.remember(line);
    }
    EXPECT_THAT(LineEditor("> ", file, 2, nullptr).history(), ElementsAre("two", "three"));
}
#endif

// What the host offers to complete: its commands, and every plugin's commands and variables.
TEST_F(HostTest, ConsoleNamesHoldPluginCommandsAndVariables) {
    LoadKorvane();
    auto names = host->consoleNames();
    EXPECT_THAT(CompletionsFor("", "spa", names), ElementsAre("spawnBalls"));
    EXPECT_THAT(CompletionsFor("", "NETCODE_Log", names), ElementsAre("NETCODE_Log_Level"));
    EXPECT_THAT(CompletionsFor("", "pl", names), ElementsAre("plugin"));
}

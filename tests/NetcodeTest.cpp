// The messenger: finding, loading or installing the companion, sending, and receiving.
#include <gmock/gmock.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "tests/support/HostFixture.h"
#include "tests/support/PluginFixture.h"
#include "tests/support/TemporaryFolder.h"

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::HostTest;
using testing_support::PluginTest;

namespace {

// ECMAScript regular expressions on every platform (GoogleTest's own are a small subset on Windows).
MATCHER_P(FullyMatches, pattern, "matches " + std::string(pattern)) { return std::regex_match(arg, std::regex(pattern)); }

// Text of the line the detection loop prints on each attempt that does not count the companion as
// loaded; tests count its copies to count attempts, as 20 below for one first try plus 19 retries.
const std::string kLoopFailure =
    "NetcodeManager function (NetcodeManager::NetcodeLoadLoop) failed. NetcodePlugin is not loaded.";
// Text of the one line printed for each send the manager drops because it is not ready; nothing
// reaches `sent` in that case.
const std::string kSendFailure =
    "NetcodeManager function (NetcodeManager::SendNewMessage) failed. NetcodePlugin is not loaded.";

// Counts lines equal to the whole of `text`, not lines that contain it; any container of strings
// will do.
template <class Lines>
std::size_t Count(const Lines& lines, const std::string& text) {
    return std::count(lines.begin(), lines.end(), text);
}

// Counts entries of the latest registration record equal to "Korvane: " + what, so
// Registered("SetTimeout 2.000000") gives the number of two-second retries scheduled.
std::size_t Registered(const std::string& what) {
    auto& r = travenor::sim::CurrentGame().observed.registrations.latest();
    return std::count(r.begin(), r.end(), "Korvane: " + what);
}

// Adds to PluginTest a way to set the log level and a host folder per test, with or without the
// companion's library.
class Netcode : public PluginTest {
protected:
    void SetLogLevel(const std::string& level) {
        // Dereferences the lookup, so NETCODE_Log_Level must already be registered; the tests here
        // call it only after ProvideCompanion.
        game().console.setCvar(*game().console.findCvar("NETCODE_Log_Level"), level);
    }
    // A host folder of its own, with or without the companion's library in its plugins folder;
    // `within` names a folder (UTF-8) inside it to use instead, beside any made before in this test.
    void HostFolder(bool withLibrary, const std::string& within = "") {
        // A fresh folder is made when no subfolder is named or none exists yet; otherwise the
        // current one is kept, so several named subfolders can stand side by side, as the
        // folder-name test needs.
        if (within.empty() || !folder_) {
            // Assigning the new pointer directly would destroy the old folder only after the new
            // one was made.
            folder_.reset();  // the same name again: the old folder goes first
            folder_ = std::make_unique<testing_support::TemporaryFolder>("netcode");
        }
        // Building the path from a u8string makes the bytes read as UTF-8 on every platform; the
        // plain char constructor would use the native narrow encoding, which on Windows is the
        // code page.
        const std::filesystem::path folder =
            within.empty() ? folder_->path()
                           : folder_->path() / std::filesystem::path(std::u8string(within.begin(), within.end()));
        // Clearing first means a second call for the same folder leaves no library from an earlier
        // one: HostFolder(true, name) then HostFolder(false, name) ends with an empty plugins
        // folder.
        std::filesystem::remove_all(folder / "plugins");
        std::filesystem::create_directories(folder / "plugins");
        // Only that an entry of this name exists matters, not its bytes.
        if (withLibrary) std::ofstream(folder / "plugins" / "NetcodePlugin.dll") << "module";
        // Points the game at the folder whose plugins folder the manager inspects.
        game().hostFolder = folder;
    }

private:
    // Owns the temporary folder; it is deleted when replaced or when the fixture ends.
    std::unique_ptr<testing_support::TemporaryFolder> folder_;
};

}  // namespace

TEST_F(Netcode, CompanionAlreadyLoadedIsFoundAtOnce) {
    ProvideCompanion();
    CreateNetcode();
    EXPECT_TRUE(plugin->netcode->netcodeReady);
    auto lines = linesSince(0);
    ASSERT_EQ(lines.size(), 2u);
    // Even when the companion is already there, the first line is the loop's failure line and the
    // success line follows it.
    EXPECT_EQ(lines[0], kLoopFailure);
    EXPECT_THAT(lines[1], FullyMatches("\\(A: [0-9]+\\)   NetcodeManager has successfully detected that "
                                       "NetcodePlugin is loaded\\. Ready to go\\."));
    // Nothing is issued and no retry is scheduled: there is nothing to load or install.
    EXPECT_THAT(game().observed.issued.latest(), IsEmpty());
    EXPECT_EQ(Registered("SetTimeout 2.000000"), 0u);
    EXPECT_EQ(Registered("addOnValueChanged NETCODE_Message_In"), 1u);
    plugin->netcode->SendNewMessage("ball_loc");  // sends work right away
    EXPECT_THAT(sent, ElementsAre("[Korvane]ball_loc"));
}

TEST_F(Netcode, CompanionNeverAvailableGivesUpAfterNineteenAttempts) {
    HostFolder(false);
    CreateNetcode();
    // Sixty seconds is more than 19 retries at 2 s each (38 s), so every retry has run by the
    // checks below.
    game().advance(60);
    auto lines = linesSince(0);
    EXPECT_EQ(Count(lines, kLoopFailure), 20u);
    EXPECT_EQ(game().observed.issued.latest().size(), 19u);
    EXPECT_EQ(Count(game().observed.issued.latest(), "trv_install 166"), 19u);
    EXPECT_EQ(Registered("SetTimeout 2.000000"), 19u);
    // No timer is left, so the loop has stopped rather than merely slowed.
    EXPECT_EQ(game().events.pendingTimers(), 0u);
    EXPECT_EQ(loadAttempts, 20);
    // mark() notes where the console stands, so linesSince shows only what comes after it.
    std::size_t before = mark();
    game().advance(30);  // silence from now on
    EXPECT_EQ(Count(linesSince(before), kLoopFailure), 0u);
    EXPECT_FALSE(plugin->netcode->netcodeReady);
}

TEST_F(Netcode, CommandDependsOnTheLibraryBeingThere) {
    HostFolder(true);
    CreateNetcode();
    EXPECT_THAT(game().observed.issued.latest(), ElementsAre("plugin load NetcodePlugin"));
    // The first instance is destroyed, its queued events dropped by owner and the issued record
    // cleared, so the second CreateNetcode's command stands alone.
    plugin->netcode.reset();
    game().events.dropOwner(session->address());
    game().observed.issued.clear();
    HostFolder(false);
    CreateNetcode();
    EXPECT_THAT(game().observed.issued.latest(), ElementsAre("trv_install 166"));
}

// What stands at plugins/NetcodePlugin.dll decides the command: any entry of that name counts,
// symbolic links followed; nothing there, or no folder on the way, asks the installer.
struct LibraryEntry {
    // Case name, shown in test names and failure output.
    const char* name;
    // Builds an entry under the plugins path; only the filesystem calls given `error` report into
    // it.
    std::function<void(const std::filesystem::path& plugins, std::error_code& error)> make;
    // The command the manager is expected to issue for that entry.
    const char* command;
};

void PrintTo(const LibraryEntry& entry, std::ostream* os) { *os << entry.name; }

class NetcodeWithLibraryEntry : public Netcode, public testing::WithParamInterface<LibraryEntry> {};

TEST_P(NetcodeWithLibraryEntry, AnyEntryOfTheLibrarysNameCountsAsInstalled) {
    testing_support::TemporaryFolder folder("library");
    std::error_code error;
    GetParam().make(folder / "plugins", error);
    // Where symbolic links cannot be made, the filesystem call sets `error` and the case is
    // skipped rather than failed.
    if (error) GTEST_SKIP() << "this file system cannot hold that entry: " << error.message();
    game().hostFolder = folder.path();
    CreateNetcode();
    EXPECT_THAT(game().observed.issued.latest(), ElementsAre(GetParam().command));
}

INSTANTIATE_TEST_SUITE_P(
    Netcode, NetcodeWithLibraryEntry,
    testing::Values(
        LibraryEntry{"Folder",
                     [](auto& plugins, auto& error) { std::filesystem::create_directories(plugins / "NetcodePlugin.dll", error); },
                     "plugin load NetcodePlugin"},
        LibraryEntry{"LinkToFile",
                     [](auto& plugins, auto& error) {
                         // The plugins folder must exist before a link can be made inside it; the
                         // link points at a real file.
                         std::filesystem::create_directories(plugins);
                         std::ofstream(plugins / "module") << "module";
                         std::filesystem::create_symlink(plugins / "module", plugins / "NetcodePlugin.dll", error);
                     },
                     "plugin load NetcodePlugin"},
        LibraryEntry{"LinkToFolder",
                     [](auto& plugins, auto& error) {
                         std::filesystem::create_directories(plugins / "module");
                         std::filesystem::create_directory_symlink(plugins / "module", plugins / "NetcodePlugin.dll", error);
                     },
                     "plugin load NetcodePlugin"},
        LibraryEntry{"LinkToNothing",
                     [](auto& plugins, auto& error) {
                         std::filesystem::create_directories(plugins);
                         // The link's target "gone" is never created, so following it finds
                         // nothing and the installer is asked for.
                         std::filesystem::create_symlink(plugins / "gone", plugins / "NetcodePlugin.dll", error);
                     },
                     "trv_install 166"},
        LibraryEntry{"NoPluginsFolder", [](auto&, auto&) {}, "trv_install 166"},
        LibraryEntry{"PluginsIsAFile", [](auto& plugins, auto&) { std::ofstream(plugins) << "not a folder"; },
                     "trv_install 166"}),
    [](const auto& info) { return std::string(info.param.name); });

// A host that hands out no plugin manager: the companion counts as not loaded, whatever the list
// would have said, and the loop commands and retries as usual.
class NetcodeWithoutPluginManager : public Netcode, public testing::WithParamInterface<bool> {};

TEST_P(NetcodeWithoutPluginManager, CommandsAndRetries) {
    const bool libraryThere = GetParam();
    HostFolder(libraryThere);
    ProvideCompanion();  // listed, with all its variables: only the manager is out of reach
    // Only the manager is out of reach; the companion stays in the loaded list and its variables
    // stay registered.
    game().pluginManager.reachable = false;
    CreateNetcode();
    EXPECT_FALSE(plugin->netcode->netcodeReady);
    EXPECT_THAT(game().observed.issued.latest(), ElementsAre(libraryThere ? "plugin load NetcodePlugin" : "trv_install 166"));
    EXPECT_EQ(Registered("SetTimeout 2.000000"), 1u);

    game().pluginManager.reachable = true;
    // 2.5 s passes the 2 s timeout once, so exactly one retry runs; it finds the companion and
    // issues nothing more, leaving one command in the record.
    game().advance(2.5);  // the retry looks again
    EXPECT_TRUE(plugin->netcode->netcodeReady);
    EXPECT_EQ(game().observed.issued.latest().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Netcode, NetcodeWithoutPluginManager, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "LibraryThere" : "LibraryAbsent"); });

class NetcodeWithClassName : public Netcode, public testing::WithParamInterface<const char*> {};

// Each parameter differs from "NetcodePlugin" only by case, an extra or a missing letter; none may
// be taken as the companion.
TEST_P(NetcodeWithClassName, MustMatchExactly) {
    const char* name = GetParam();
    Travenor::Plugin::PluginDescriptor descriptor{};
    descriptor.pluginClass = name;
    // The LoadedPlugin holds the address of the local descriptor, so the list is cleared at the
    // end before the descriptor goes out of scope.
    game().pluginManager.loaded.push_back(
        std::make_shared<Travenor::Plugin::LoadedPlugin>(Travenor::Plugin::LoadedPlugin{&descriptor, name}));
    // Only the log-level variable is registered here; the result expected is one issued command,
    // as when no companion is listed.
    CVarManagerWrapper(session->address()).registerCvar("NETCODE_Log_Level", "0");
    CreateNetcode();
    EXPECT_FALSE(plugin->netcode->netcodeReady);
    EXPECT_EQ(game().observed.issued.latest().size(), 1u);
    game().pluginManager.loaded.clear();
}

// Host folders as players name them: blanks, accents, and letters no single-byte code page holds.
// Found or not found must follow the file alone, whatever the platform makes of the name.
class NetcodeHostFolderName : public Netcode, public testing::WithParamInterface<std::string> {};

// Indexed in the order of the Values given below, so the two lists must keep the same length and
// order.
std::string FolderNameCase(const testing::TestParamInfo<std::string>& info) {
    const char* names[] = {"Blanks", "Accents", "NoCodePage"};
    return names[info.index];
}

TEST_P(NetcodeHostFolderName, LibraryFoundOrNotAsInAPlainFolder) {
    HostFolder(true, GetParam());
    CreateNetcode();
    EXPECT_THAT(game().observed.issued.latest(), ElementsAre("plugin load NetcodePlugin"));
    plugin->netcode.reset();
    game().events.dropOwner(session->address());
    game().observed.issued.clear();

    // The same name with its letters folded to ASCII holds a library: the test must not find it.
    std::string folded;
    for (unsigned char c : GetParam()) folded += c < 0x80 ? char(c) : '_';
    // The folded folder gets its library before the real name is emptied; for an all-ASCII name
    // both are one folder, and this order leaves it without a library as the check needs.
    HostFolder(true, folded);
    HostFolder(false, GetParam());
    CreateNetcode();
    EXPECT_THAT(game().observed.issued.latest(), ElementsAre("trv_install 166"));
}

// The second name holds a slash, so its folder is nested; create_directories makes both levels.
INSTANTIATE_TEST_SUITE_P(Names, NetcodeHostFolderName,
                         testing::Values("Travenor Host", "Spiele/Tr\u00e4venor \u00dcbung",
                                         "\u30db\u30b9\u30c8 \u0444\u043e\u043b\u0434\u0435\u0440"),
                         FolderNameCase);

INSTANTIATE_TEST_SUITE_P(Netcode, NetcodeWithClassName,
                         testing::Values("netcodeplugin", "NetcodePlugin2", "NetcodePlugi", "NETCODEPLUGIN"));

struct MissingVariable {
    // Case name used for the instance's test name.
    const char* name;
    // Which of the three variables, log level, message in and message out, ProvideCompanion
    // registers.
    bool level, in, out;
    // Expected output, with each leading "(A: digits)" stamp written as "(A: T)".
    std::vector<std::string> lines;
};

class NetcodeWithMissingVariable : public Netcode, public testing::WithParamInterface<MissingVariable> {};

TEST_P(NetcodeWithMissingVariable, IsNeverReady) {
    const MissingVariable& c = GetParam();
    ProvideCompanion(c.level, c.in, c.out);
    CreateNetcode();
    // Ten seconds would cover several two-second retries, yet none is registered and no command is
    // issued.
    game().advance(10);
    std::vector<std::string> lines;
    // Stamps vary from run to run, so they are replaced before comparing; a line without a stamp,
    // like the log-level case's, is left as it is.
    for (auto& line : linesSince(0)) lines.push_back(std::regex_replace(line, std::regex("^\\(A: [0-9]+\\)"), "(A: T)"));
    EXPECT_EQ(lines, c.lines);
    EXPECT_FALSE(plugin->netcode->netcodeReady);
    EXPECT_EQ(Registered("addOnValueChanged NETCODE_Message_In"), 0u);
    EXPECT_EQ(Registered("SetTimeout 2.000000"), 0u);
    EXPECT_THAT(game().observed.issued.latest(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Netcode, NetcodeWithMissingVariable,
    testing::Values(
        MissingVariable{"LogLevel", false, true, true,
                        {kLoopFailure, "NetcodePlugin is loaded, but could not find cvar NETCODE_Log_Level"}},
        MissingVariable{"MessageIn", true, false, true,
                        {kLoopFailure, "(A: T)   NetcodePlugin is loaded, but could not find cvar NETCODE_Message_In"}},
        MissingVariable{"MessageOut", true, true, false,
                        {kLoopFailure, "(A: T)   NetcodePlugin is loaded, but could not find cvar NETCODE_Message_Out"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Netcode, SendingWrapsTheTextByteForByte) {
    ProvideCompanion();
    CreateNetcode();
    // The empty text is still sent, the repeat is sent twice, and brackets and the newline pass
    // through with no escaping.
    for (const char* text : {"", "ball_loc", "ball_loc", "[x],y\nz]["}) plugin->netcode->SendNewMessage(text);
    EXPECT_THAT(sent, ElementsAre("[Korvane]", "[Korvane]ball_loc", "[Korvane]ball_loc", "[Korvane][x],y\nz]["));
}

TEST_F(Netcode, SendBeforeDetectionIsDroppedWithOneLine) {
    ProvideCompanion(true, true, true);
    // The companion's variables exist, but with the list empty the companion is not detected.
    game().pluginManager.loaded.clear();  // variables there, but the companion not listed yet
    CreateNetcode();
    std::size_t from = mark();
    plugin->netcode->SendNewMessage("ball_loc");
    EXPECT_THAT(linesSince(from), ElementsAre(kSendFailure));
    EXPECT_THAT(sent, IsEmpty());
}

TEST_F(Netcode, LogLevelsTwoAndThree) {
    ProvideCompanion();
    CreateNetcode();
    Match(2);
    SetLogLevel("2");
    std::size_t from = mark();
    plugin->netcode->SendNewMessage("ball_loc");
    Deliver("[NetcodePlugin]not ours");
    // At level 2 neither sending nor receiving prints anything.
    EXPECT_THAT(linesSince(from), IsEmpty());

    SetLogLevel("3");
    from = mark();
    plugin->netcode->SendNewMessage("hi");
    Deliver("[NetcodePlugin]not ours");
    Deliver("[Korvane]hello");
    // At level 3 a message for another class gets only its receive line; one for Korvane is also
    // parsed, with Sender NULL as it carries no sender field, then handled.
    EXPECT_THAT(linesSince(from),
                ElementsAre(FullyMatches("\\(C: [0-9]+\\)   Sending NetcodeManager message: \\[Korvane\\]hi"),
                            FullyMatches("\\(C: [0-9]+\\)   Receiving message: \\[NetcodePlugin\\]not ours"),
                            FullyMatches("\\(C: [0-9]+\\)   Receiving message: \\[Korvane\\]hello"),
                            FullyMatches("\\(C: [0-9]+\\)   Parsed message:\nPluginClassName: Korvane\nSender: "
                                         "NULL\nMessageContent: hello"),
                            "Got Netcode message: hello", "Got unexpected message hello"));
}

TEST_F(Netcode, DebugLineNamesTheConfirmedSender) {
    ProvideCompanion();
    CreateNetcode();
    Match(2);
    SetLogLevel("3");
    game().players[0]->name.reset();  // a player of the match without a name
    // A sender whose player has a name is shown by it; an unnamed player and a missing sender
    // field both show NULL.
    struct { std::string raw, sender; } cases[] = {
        {"[Korvane][" + std::to_string(game().players[1]->address()) + "]x", "Orange 2"},
        {"[Korvane][" + std::to_string(game().players[0]->address()) + "]x", "NULL"},
        {"[Korvane]x", "NULL"},
    };
    for (auto& c : cases) {
        std::size_t from = mark();
        Deliver(c.raw);
        auto lines = linesSince(from);
        ASSERT_GE(lines.size(), 2u) << c.raw;
        // lines[0] is the receive line; lines[1] is the parsed message, checked at its end.
        EXPECT_THAT(lines[1], testing::EndsWith("\nSender: " + c.sender + "\nMessageContent: x")) << c.raw;
    }
}

TEST_F(Netcode, ParsingTheIncomingEnvelope) {
    ProvideCompanion();
    CreateNetcode();
    Match(2);
    // The address as decimal text to build raw messages; the next line keeps it as a number to
    // compare with.
    const std::string player = std::to_string(game().players[0]->address());
    const std::uint64_t address = game().players[0]->address();
    // A space before the digits is accepted, while an address of no player in the match, a
    // negative one, an empty field or zero all give sender 0; trailing letters after the digits
    // are dropped.
    struct { std::string raw, className; std::uint64_t sender; std::string content; } cases[] = {
        {"[Korvane][" + player + "]ball_loc", "Korvane", address, "ball_loc"},
        {"[Korvane][ " + player + "]ball_loc", "Korvane", address, "ball_loc"},
        {"[Korvane]ball_loc", "Korvane", 0, "ball_loc"},
        {"[Korvane][0]ball_loc", "Korvane", 0, "ball_loc"},
        {"[Korvane][]ball_loc", "Korvane", 0, "ball_loc"},
        {"[Korvane][123456]ball_loc", "Korvane", 0, "ball_loc"},  // no player of this match
        {"[Korvane][-1]ball_loc", "Korvane", 0, "ball_loc"},
        {"[Korvane][" + player + "abc]x", "Korvane", address, "x"},
        {"[Korvane]", "Korvane", 0, ""},
        {"[Korvane][x]y[z]", "Korvane", 0, "y[z]"},
        {"[Korvane]a[b]c", "Korvane", 0, "a[b]c"},
        // A sender field that never closes stays part of the content, and there is no sender.
        {"[Korvane][" + player, "Korvane", 0, "[" + player},
        {"[Korvane][", "Korvane", 0, "["},
        {"[Korvane", "", 0, ""},
        {"ball_loc", "", 0, "all_loc"},
        {"", "", 0, ""},
        {"[", "", 0, ""},
        {"[]", "", 0, ""},
    };
    for (auto& c : cases) {
        // Parses directly, with no delivery and no log lines.
        NetcodeMessage m = plugin->netcode->ParseMessage(c.raw);
        EXPECT_EQ(m.PluginClassName, c.className) << c.raw;
        EXPECT_EQ(m.Sender.memory_address, c.sender) << c.raw;
        EXPECT_EQ(m.MessageContent, c.content) << c.raw;
    }
}

TEST_F(Netcode, OnlyMessagesForThisClassAreDelivered) {
    ProvideCompanion();
    CreateNetcode();
    Match(2);
    // Delivery needs the class to equal "Korvane" exactly; "[Korvane][7]" is delivered though its
    // content is empty and 7 is no player.
    struct { const char* raw; bool delivered; } cases[] = {
        {"[Korvane]ball_loc", true}, {"[korvane]ball_loc", false}, {"[Korvane2]ball_loc", false},
        {"[NetcodePlugin]ball_loc", false}, {"[Korvane", false}, {"ball_loc", false}, {"[Korvane][7]", true}};
    for (auto& c : cases) {
        std::size_t from = mark();
        Deliver(c.raw);
        // Delivery is judged by the handler's line coming first in what the message printed.
        bool delivered = !linesSince(from).empty() && linesSince(from)[0].starts_with("Got Netcode message: ");
        EXPECT_EQ(delivered, c.delivered) << c.raw;
    }
}

TEST_F(Netcode, OnlineSpawnBallsSendsOneRequestAtATime) {
    ProvideCompanion();
    CreateNetcode();
    Match(2, /*online=*/true);
    // The first call sends the request and marks it pending; the second and the false call send
    // nothing while it stays pending.
    plugin->SpawnBalls(true);
    plugin->SpawnBalls(true);
    plugin->SpawnBalls(false);
    EXPECT_THAT(sent, ElementsAre("[Korvane]ball_loc"));
    EXPECT_TRUE(plugin->ballRequestPending);
    EXPECT_EQ(game().server->balls.size(), 2u);  // nothing spawned
    // ForgetBalls clears the pending request, so the next call sends again.
    plugin->ForgetBalls();
    plugin->SpawnBalls(true);
    EXPECT_THAT(sent, ElementsAre("[Korvane]ball_loc", "[Korvane]ball_loc"));
}

TEST_F(Netcode, OnlineRequestDroppedByAnUnreadyManagerStillCountsAsPending) {
    HostFolder(false);
    CreateNetcode();
    Match(2, /*online=*/true);
    std::size_t from = mark();
    // The first call's send is dropped with one line; the second sees the request pending and
    // sends nothing, so only one failure line appears.
    plugin->SpawnBalls(true);
    plugin->SpawnBalls(true);
    EXPECT_THAT(linesSince(from), ElementsAre(kSendFailure));
    EXPECT_TRUE(plugin->ballRequestPending);
}

TEST(NetcodeLineTime, WholeMillisecondsWhileTheyFitThirtyTwoBits) {
    using namespace std::chrono;
    // Sub-millisecond parts are cut off: 999 µs shows 0 and 1999 µs shows 1. 2147483647 ms is the
    // largest shown; one more, or any negative time, shows -1.
    struct { steady_clock::duration elapsed; long long shown; } cases[] = {
        {nanoseconds(0), 0},
        {microseconds(999), 0},
        {microseconds(1999), 1},
        {milliseconds(2147483647), 2147483647},
        {milliseconds(2147483648), -1},
        {hours(24 * 400), -1},
        {milliseconds(-1), -1},
    };
    for (auto& c : cases) EXPECT_EQ(WholeMilliseconds(c.elapsed), c.shown) << c.elapsed.count();
}

// T in "(A: T)" and "(C: T)" counts from the moment the plugin's library was loaded, not from the
// start of the process or any other clock's zero.
TEST_F(HostTest, LineTimeCountsFromTheLibrarysLoad) {
    using namespace std::chrono;
    Install(Companion::Loaded);
    ASSERT_TRUE(host->loader.load("NetcodePlugin"));
    // If the stamp counted from the process start or the companion's load, this wait would push it
    // past the upper bound below.
    std::this_thread::sleep_for(milliseconds(30));  // the process has run a while before the library loads
    const auto beforeLoad = steady_clock::now();
    ASSERT_TRUE(host->loader.load("Korvane"));
    // Level 3 is needed for the receive line to be printed at all.
    host->execute("NETCODE_Log_Level 3");
    std::this_thread::sleep_for(milliseconds(30));

    // The line has to come from the module's own code, hence through the console.
    const auto lines = run("NETCODE_Message_In \"[Korvane]x\"");
    // Measured after the line was printed, so it bounds the stamp from above.
    const auto sinceLoad = duration_cast<milliseconds>(steady_clock::now() - beforeLoad).count();
    ASSERT_FALSE(lines.empty());
    std::smatch time;
    // The minus sign is allowed so that a -1 stamp parses and fails the bounds instead of the
    // match.
    ASSERT_TRUE(std::regex_match(lines[0], time, std::regex("\\(C: (-?[0-9]+)\\)   Receiving message: \\[Korvane\\]x")))
        << lines[0];
    const long long shown = std::stoll(time[1]);
    // At least the 30 ms waited after Korvane's load.
    EXPECT_GE(shown, 30);
    EXPECT_LE(shown, sinceLoad);
}

// What a hostile user, package or plugin must not make the host do: write over a loaded module or
// into the plugins folder, load one module twice, take the host's own names, recurse through
// variable listeners, take a shared variable along when it goes, or run past a bound.
#include <gmock/gmock.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "host/console/LineChecks.h"
#include "host/console/LineSplitter.h"
#include "tests/support/HostFixture.h"

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing_support::HostTest;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes, so comparing before and after catches a change to a module or
// to the outside file down to a single byte.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

// Matches a list of console lines when at least one of them contains the text as a substring; an
// empty list never matches.
MATCHER_P(AnyLineHas, text, "a line containing \"" + std::string(text) + "\"") {
    return std::any_of(arg.begin(), arg.end(), [&](const std::string& line) { return line.find(text) != line.npos; });
}

// Links are made as a POSIX user makes them; on Windows, making one takes a privilege.
#if !defined(_WIN32)

// ---- Writes: one rule for every command that writes a file.

struct HostileWrite {
    // Becomes the test's name through the suite's name generator, so it may hold only letters,
    // digits and underscores.
    const char* name;
    // Lays out what the case needs in `place` (a folder beside the host folder) and returns the console line.
    std::function<std::string(const fs::path& place, const fs::path& plugins)> plant;
    // A part of the refusal the host must print, one of kModule, kPlugins or kLinkOut below.
    const char* why;
};

class HostWrites : public HostTest, public testing::WithParamInterface<HostileWrite> {};

// Every case starts from the same ground: both plugins loaded, an empty place folder, an outside
// file with known text, and a snapshot of Korvane.dll taken before the case plants anything. A
// write by any route then shows up as changed bytes.
TEST_P(HostWrites, NeverLandOnAModuleOrInThePluginsFolder) {
    LoadKorvane(Companion::Loaded);
    const fs::path place = temporary->path() / "place";
    // It lies directly in the temporary folder, which is place.parent_path(), so the link-out case
    // below aims at this very file.
    const fs::path outside = temporary->path() / "outside.txt";
    fs::create_directories(place);
    std::ofstream(outside) << "someone else's file";
    const std::string module = Bytes(folder / "plugins" / "Korvane.dll");
    const std::string line = GetParam().plant(place, folder / "plugins");

    // Only lines printed from here on are searched, so the refusal must come from this command or
    // from the tick after it.
    std::size_t from = mark();
    host->execute(line);
    game().tick();  // "frames" writes on ticks
    EXPECT_THAT(linesSince(from), AnyLineHas(GetParam().why));
    EXPECT_TRUE(Bytes(folder / "plugins" / "Korvane.dll") == module) << "the loaded module was written over";
    EXPECT_TRUE(Bytes(outside) == "someone else's file") << "the file outside was written";
    // The refused write must not unload or reload anything: the same two plugins stay loaded, in
    // the same order.
    EXPECT_THAT(host->loader.loadedNames(), ElementsAre("NetcodePlugin", "Korvane"));
}

const char* const kModule = "it is the module of the loaded plugin Korvane";
const char* const kPlugins = "it lies in the plugins folder, which only the installer writes";
const char* const kLinkOut = "it is a symbolic link out of its folder";

INSTANTIATE_TEST_SUITE_P(
    Cases, HostWrites,
    testing::Values(
        HostileWrite{"DumpOverTheModule", [](auto&, auto& plugins) { return "dump " + (plugins / "Korvane.dll").string(); },
                     kModule},
        HostileWrite{"FrameThroughALinkToTheModule",
                     [](auto& place, auto& plugins) {
                         // The link carries an image name, so a "frame" write that followed it
                         // would land in the module.
                         fs::create_symlink(plugins / "Korvane.dll", place / "k.png");
                         return "frame " + (place / "k.png").string();
                     },
                     kModule},
        HostileWrite{"DumpOverAHardLinkToTheModule",
                     [](auto& place, auto& plugins) {
                         // A hard link is not a link the host can see; it is a second name for the
                         // same file, so the host must know the module by the file itself and not
                         // by its path.
                         fs::create_hard_link(plugins / "Korvane.dll", place / "k.txt");
                         return "dump " + (place / "k.txt").string();
                     },
                     kModule},
        HostileWrite{"DumpIntoThePluginsFolder",
                     [](auto&, auto& plugins) { return "dump " + (plugins / "Other.dll").string(); }, kPlugins},
        HostileWrite{"FrameIntoAFolderLinkedToPlugins",
                     [](auto& place, auto& plugins) {
                         // The folder link makes place/out lead into the plugins folder, so the
                         // path looks as if it were outside while the write would land inside.
                         fs::create_directory_symlink(plugins, place / "out");
                         return "frame " + (place / "out" / "x.png").string();
                     },
                     kPlugins},
        HostileWrite{"FramesIntoThePluginsFolder",
                     [](auto&, auto& plugins) { return "frames 1 " + (plugins / "shots").string(); }, kPlugins},
        HostileWrite{"FramesOverAPlantedLinkToTheModule",
                     [](auto& place, auto& plugins) {
                         fs::create_directories(place / "shots");
                         // The link takes the name the first frame would get, so that frame would
                         // be written through it into the module.
                         fs::create_symlink(plugins / "Korvane.dll", place / "shots" / "frame_00000.png");
                         return "frames 1 " + (place / "shots").string();
                     },
                     kModule},
        HostileWrite{"DumpThroughALinkOutOfItsFolder",
                     [](auto& place, auto&) {
                         // The target is the outside file, one folder above place.
                         fs::create_symlink(place.parent_path() / "outside.txt", place / "notes.txt");
                         return "dump " + (place / "notes.txt").string();
                     },
                     kLinkOut},
        HostileWrite{"DumpThroughADanglingLink",
                     [](auto& place, auto&) {
                         // The target lies outside place and does not exist; the host refuses this
                         // link for where it points, with the same reason as a link to an existing
                         // file.
                         fs::create_symlink(place.parent_path() / "nowhere" / "x.txt", place / "notes.txt");
                         return "dump " + (place / "notes.txt").string();
                     },
                     kLinkOut}),
    [](const auto& info) { return std::string(info.param.name); });

// The other side of the rule: a plain path, and a link whose target stays in its own folder, are
// both written as asked.
TEST_F(HostTest, AnOrdinaryFileIsStillWritten) {
    LoadKorvane(Companion::Loaded);
    const fs::path place = temporary->path() / "place";
    fs::create_directories(place);
    std::ofstream(place / "real.txt") << "old";
    // A relative target resolves against the link's own folder, so same-folder.txt leads to
    // place/real.txt.
    fs::create_symlink("real.txt", place / "same-folder.txt");  // a link that stays in its folder
    host->execute("match start balls 2");
    EXPECT_TRUE(host->execute("dump " + (place / "plain.txt").string()));
    EXPECT_TRUE(host->execute("dump " + (place / "same-folder.txt").string()));
    EXPECT_THAT(Bytes(place / "plain.txt"), HasSubstr("ball 1 1 "));
    // The dump through the link replaced "old" in real.txt with the same text as the plain dump,
    // so the link was followed.
    EXPECT_EQ(Bytes(place / "real.txt"), Bytes(place / "plain.txt"));
}

// ---- The installer.

struct HostileInstall {
    const char* name;
    std::function<void(const fs::path& package, const fs::path& plugins, const fs::path& outside)> plant;
    const char* line;            // what the installer says
    bool companionLoads;         // the companion's own entry still installs and loads
};

class Installer : public HostTest, public testing::WithParamInterface<HostileInstall> {};

// Only the companion's package is present, not loaded; each case plants one thing in the package
// folder or in the plugins folder before the install runs.
TEST_P(Installer, NeitherFollowsLinksNorTakesStrangeEntries) {
    Install(Companion::PackageOnly);
    const fs::path package = folder / "packages" / "166";
    const fs::path outside = temporary->path() / "outside.txt";
    std::ofstream(outside) << "someone else's file";
    GetParam().plant(package, folder / "plugins", outside);

    host->execute("trv_install 166");
    // The mark comes after the command, so the lines checked are those the install prints during
    // the following tick.
    std::size_t from = mark();
    game().tick();
    const auto lines = linesSince(from);
    EXPECT_THAT(lines, AnyLineHas(GetParam().line));
    EXPECT_TRUE(Bytes(outside) == "someone else's file") << "the file outside was written";
    EXPECT_EQ(host->loader.isLoaded("NetcodePlugin"), GetParam().companionLoads);
    if (GetParam().companionLoads) {
        // When the companion loads, its installed module must hold exactly the companion's bytes,
        // not the planted file's and not a partial copy.
        EXPECT_TRUE(Bytes(folder / "plugins" / "NetcodePlugin.dll") == Bytes(testing_support::CompanionModule()));
    }
    // symlink_status looks at the path itself, so a leftover link counts here as well as a
    // leftover file; neither may remain.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "plugins" / "NetcodePlugin.dll.part")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Installer,
    testing::Values(
        HostileInstall{"APlantedPartialLinkIsReplacedNotFollowed",
                       [](auto&, auto& plugins, auto& outside) {
                           // The partial file's name is already a link to the outside file; the
                           // installer must replace the link rather than write through it, which
                           // the outside file's unchanged bytes confirm.
                           fs::create_symlink(outside, plugins / "NetcodePlugin.dll.part");
                       },
                       "Loaded plugin NetcodePlugin", true},
        HostileInstall{"AnEntryThatIsALinkIsRefused",
                       [](auto& package, auto&, auto& outside) { fs::create_symlink(outside, package / "Stolen.dll"); },
                       "Stolen.dll: not a regular file", true},
        HostileInstall{"AnEntryThatCannotBeAModuleNameIsRefused",
                       [](auto& package, auto&, auto&) { std::ofstream(package / "two words.dll") << "x"; },
                       "two words.dll: not the name of a module", true},
        HostileInstall{"ATargetThatLinksOutIsRefused",
                       [](auto&, auto& plugins, auto& outside) {
                           // Here the final module name itself links out, so the companion is
                           // refused and stays unloaded; it is the only case with companionLoads
                           // false.
                           fs::create_symlink(outside, plugins / "NetcodePlugin.dll");
                       },
                       kLinkOut, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- One module, one plugin.

struct SecondName {
    const char* name;
    // Given the loaded module's path and a second name, makes the second name lead to the same
    // file.
    void (*make)(const fs::path& module, const fs::path& second);
};

class OneModule : public HostTest, public testing::WithParamInterface<SecondName> {};

TEST_P(OneModule, LoadsUnderOneNameOnly) {
    LoadKorvane(Companion::Loaded);
    // K2.dll now reaches the same file as Korvane.dll, in the way the case chooses.
    GetParam().make(folder / "plugins" / "Korvane.dll", folder / "plugins" / "K2.dll");
    EXPECT_THAT(run("plugin load K2"), ElementsAre("plugin load: refused K2: its module is the one loaded as Korvane"));
    EXPECT_THAT(host->loader.loadedNames(), ElementsAre("NetcodePlugin", "Korvane"));
    EXPECT_THAT(run("plugin unload Korvane"), Contains("Unloaded plugin Korvane"));
    // Once it is gone, the other name is a plugin of its own.
    EXPECT_THAT(run("plugin load K2"), Contains("Loaded plugin K2 (Korvane)"));
}

// The relative case gives only the file name as target, so it resolves against the plugins folder
// where the link lives.
INSTANTIATE_TEST_SUITE_P(
    Ways, OneModule,
    testing::Values(SecondName{"SymbolicLink", [](auto& module, auto& second) { fs::create_symlink(module, second); }},
                    SecondName{"RelativeLink",
                               [](auto& module, auto& second) { fs::create_symlink(module.filename(), second); }},
                    SecondName{"HardLink", [](auto& module, auto& second) { fs::create_hard_link(module, second); }}),
    [](const auto& info) { return std::string(info.param.name); });

#endif  // !_WIN32

// ---- The host's names.

struct TakenName {
    const char* what;            // "registerNotifier" or "registerCvar"
    const char* name;
};

class HostNames : public HostTest, public testing::WithParamInterface<TakenName> {};

// Each case registers a name the host already uses as a command; the refusal must be the single
// shown line naming the call, and nothing may be registered under that name.
TEST_P(HostNames, StayTheHosts) {
    LoadKorvane(Companion::Loaded);
    auto& manager = *korvane().cvarManager;
    const std::string name = GetParam().name;
    std::size_t from = mark();
    // Becomes true only if the refused notifier is ever called; it is checked after the unload
    // below.
    bool heard = false;
    // what is a C string, so it is wrapped in std::string to compare by content rather than by
    // pointer.
    if (GetParam().what == std::string("registerCvar"))
        EXPECT_TRUE(manager.registerCvar(name, "0").IsNull());
    else
        manager.registerNotifier(name, [&](std::vector<std::string>) { heard = true; }, "", 0);
    EXPECT_THAT(testing_support::ShownLinesSince(from),
                ElementsAre("[Korvane] " + std::string(GetParam().what) + ": refused \"" + name +
                            "\": the host has a command of that name"));
    EXPECT_EQ(game().console.findCvar(name), nullptr);
    EXPECT_FALSE(game().console.commands().contains(name));
    EXPECT_THAT(run("plugin unload Korvane"), Contains("Unloaded plugin Korvane"));
    EXPECT_FALSE(heard);
}

// Test names join the call and the name with an underscore, such as registerCvar_quit.
INSTANTIATE_TEST_SUITE_P(Cases, HostNames,
                         testing::Values(TakenName{"registerNotifier", "plugin"}, TakenName{"registerNotifier", "quit"},
                                         TakenName{"registerCvar", "quit"}, TakenName{"registerCvar", "plugin"},
                                         TakenName{"registerCvar", "tick"}),
                         [](const auto& info) { return std::string(info.param.what) + "_" + info.param.name; });

// ---- Listeners that set variables.

struct Nesting {
    const char* name;
    int setsPerCall;             // how often each listener sets
    bool pingPong;               // each of two variables sets the other, instead of itself
};

class ListenerNesting : public HostTest, public testing::WithParamInterface<Nesting> {};

TEST_P(ListenerNesting, StopsAtItsBoundWithOneLine) {
    LoadKorvane(Companion::Loaded);
    auto& manager = *korvane().cvarManager;
    CVarWrapper a = manager.registerCvar("nest_a", "0");
    // Without pingPong, b is a itself, so the single listener sets its own variable.
    CVarWrapper b = GetParam().pingPong ? manager.registerCvar("nest_b", "0") : a;
    int calls = 0;
    // Builds a listener that counts its calls and sets target to one more than the value it was
    // told, sets times in a row. With nest_a 1 it sets 2, whose listener sets 3, and so on until
    // the bound stops the nesting.
    auto setter = [&, sets = GetParam().setsPerCall](CVarWrapper target) {
        return [&calls, sets, target](std::string, CVarWrapper self) mutable {
            ++calls;
            for (int i = 0; i < sets; ++i) target.setValue(std::to_string(std::stoi(self.getStringValue()) + 1));
        };
    };
    a.addOnValueChanged(setter(b));
    if (GetParam().pingPong) b.addOnValueChanged(setter(a));

    std::size_t from = mark();
    EXPECT_TRUE(host->execute("nest_a 1"));
    const auto lines = linesSince(from);
    const int depth = travenor::sim::Console::kListenerDepth;
    // Whatever the shape, the listeners run exactly kListenerDepth times in all, so the extra sets
    // of TwiceEachCall add no calls beyond the bound.
    EXPECT_EQ(calls, depth);
    // An assertion, so lines[0] is never read from an empty list.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr(": not set: listeners that set variables nest at most 8 deep"));
    // The next change starts a nest of its own.
    calls = 0;
    EXPECT_TRUE(host->execute("nest_a 1"));
    // The same count on the second run shows the depth is counted from each outermost change and
    // not carried over between commands.
    EXPECT_EQ(calls, depth);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListenerNesting,
                         testing::Values(Nesting{"ItsOwnVariable", 1, false}, Nesting{"TwiceEachCall", 2, false},
                                         Nesting{"TwoVariablesInTurn", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A variable shared by plugins.

TEST_F(HostTest, CompanionVariablesOutliveASquatterThatRegisteredThemFirst) {
    Install(Companion::Loaded);
    // A session as the loader makes one per plugin, dropped below as the loader drops it on unload.
    auto squatter = std::make_unique<travenor::sim::Session>("Squatter");
    CVarManagerWrapper squatting(squatter->address());
    // The squatter registers the companion's three variables before the companion loads, with an
    // empty default, and so owns them first.
    for (const char* name : {"NETCODE_Log_Level", "NETCODE_Message_In", "NETCODE_Message_Out"})
        squatting.registerCvar(name, "");
    ASSERT_TRUE(host->loader.load("NetcodePlugin"));
    ASSERT_TRUE(host->loader.load("Korvane"));
    ASSERT_TRUE(korvane().netcode->netcodeReady);

    // Both drops use the squatter's address while its session still exists; the session is
    // destroyed only afterwards.
    game().events.dropOwner(squatter->address());
    game().console.dropOwner(squatter->address());
    squatter.reset();

    for (const char* name : {"NETCODE_Log_Level", "NETCODE_Message_In", "NETCODE_Message_Out"}) {
        const auto* cvar = game().console.findCvar(name);
        ASSERT_NE(cvar, nullptr) << name;
        // Ownership has passed to the companion's session, so the variables did not leave with the
        // squatter.
        EXPECT_EQ(travenor::sim::Find<travenor::sim::Session>(cvar->owner)->pluginName, "NetcodePlugin") << name;
    }
    host->execute("match start balls 2");
    // After the squatter has gone, the variable still carries a message through to Korvane.
    EXPECT_THAT(run("NETCODE_Message_In \"[Korvane]ball_loc\""), Contains("Got Netcode message: ball_loc"));
    // And when the companion goes too, the variables go with the last of their plugins.
    host->execute("plugin unload NetcodePlugin");
    EXPECT_EQ(game().console.findCvar("NETCODE_Message_In"), nullptr);
}

// ---- Exact limits.

class ExactLimits : public HostTest {
protected:
    // Writes in binary mode so the script's bytes, line ends included, stay exactly as given.
    fs::path Script(const std::string& name, const std::string& text) {
        auto file = folder / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
};

TEST_F(ExactLimits, ATickThatWouldCrossTheScriptBudgetIsRefusedWhole) {
    const long hour = travenor::host::limits::kTicksPerLine;
    // Worked through: the first four lines ask for 432000 three times and then 431999, 1727999
    // ticks in all, which leaves 1 of the 1728000 the refusal names. "tick 2" is refused whole
    // rather than cut to 1, "tick 1" takes the last tick, the next "tick 1" finds 0 left, and
    // "echo on" still runs and prints "on".
    auto file = Script("long.cfg", "tick 432000\ntick 432000\ntick 432000\ntick 431999\ntick 2\ntick 1\ntick 1\necho on\n");
    std::size_t from = mark();
    // The run reports failure because two lines failed, although every other line ran.
    EXPECT_FALSE(host->runScript(file));
    // 1728000 ticks in all, which the test requires to equal four times kTicksPerLine.
    EXPECT_EQ(game().ticks, 4 * hour);
    EXPECT_THAT(linesSince(from),
                ElementsAre("script budget: refused 2 ticks: one script run takes at most 1728000 ticks, and 1 are left",
                            file.string() + ":5: failed: tick 2",
                            "script budget: refused 1 ticks: one script run takes at most 1728000 ticks, and 0 are left",
                            file.string() + ":7: failed: tick 1", "on"));
}

struct LineCase {
    const char* name;
    std::string bytes;           // fed to the splitter, line end included
    // Empty when the line must be accepted; otherwise the exact refusal text.
    std::optional<std::string> refusal;
};

// Joins times copies of text; zero or fewer times gives an empty string.
std::string Repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

class LineLength : public testing::TestWithParam<LineCase> {};

TEST_P(LineLength, CountsTheLineWithoutItsLineEnd) {
    // No host is involved: the splitter and WhyRefused are tested on their own against the bound
    // kLineLength.
    travenor::host::LineSplitter splitter(travenor::host::limits::kLineLength);
    std::optional<travenor::host::InputLine> line;
    // A push returns a line only when a line end completes one, so after the last byte the result
    // holds the single line the case's bytes make.
    for (char c : GetParam().bytes) line = splitter.push(c);
    ASSERT_TRUE(line);
    // WhyRefused gives no value for an accepted line and the refusal text for one over the bound.
    EXPECT_EQ(travenor::host::WhyRefused(*line), GetParam().refusal);
    if (!GetParam().refusal) {
        // An accepted CRLF line must reach the host without its CR.
        EXPECT_EQ(line->text.find('\r'), std::string::npos);
    }
}

// The CR of a CRLF belongs to the line end, so 4096 bytes before it sit at the bound and are not
// over it. A further CR in front of it is a byte of the line, making 4097. The last case sends
// 2049 copies of a two-byte sequence, 4098 bytes, so the bound counts bytes and not characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineLength,
    testing::Values(LineCase{"FullLineLf", std::string(4096, 'x') + "\n", std::nullopt},
                    LineCase{"FullLineCrLf", std::string(4096, 'x') + "\r\n", std::nullopt},
                    LineCase{"OneOverLf", std::string(4097, 'x') + "\n", "line refused: 4097 bytes, at most 4096"},
                    LineCase{"OneOverCrLf", std::string(4097, 'x') + "\r\n", "line refused: 4097 bytes, at most 4096"},
                    // A CR that ends no line is a byte of the line.
                    LineCase{"LoneCrCounts", std::string(4096, 'x') + "\r\r\n", "line refused: 4097 bytes, at most 4096"},
                    LineCase{"TwoByteCharactersCountTwice", Repeated("\xC3\xA9", 2049) + "\r\n",
                             "line refused: 4098 bytes, at most 4096"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FrameBound {
    const char* name;
    long files;
    std::uintmax_t bytes;
    long written;                // frames on disk when the bound stopped them
};

class FrameBudget : public HostTest, public testing::WithParamInterface<FrameBound> {};

TEST_P(FrameBudget, StopsAFramesRunWithOneLine) {
    // Both bounds are set on the host before the frames run starts.
    host->frameFileLimit = GetParam().files;
    host->frameByteLimit = GetParam().bytes;
    const fs::path shots = temporary->path() / "shots";
    host->execute("canvas 16 9");
    // generic_string gives forward slashes, so the console line reads the same on every platform.
    ASSERT_TRUE(host->execute("frames 1 " + shots.generic_string()));
    std::size_t from = mark();
    host->execute("tick 20");
    const auto lines = linesSince(from);
    long onDisk = 0;
    // Only regular files are counted, so each one is a frame that was written.
    for (auto& entry : fs::directory_iterator(shots)) onDisk += entry.is_regular_file();
    EXPECT_EQ(onDisk, GetParam().written);
    // Exactly one stop line, however many ticks still come after the bound is reached.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.starts_with("frames: stopped: "); }), 1);
    EXPECT_EQ(host->frameFilesWritten, GetParam().written);
    // The budget is the run's: starting over does not renew it.
    EXPECT_THAT(run("frames 1 " + (temporary->path() / "more").generic_string()), AnyLineHas("frames: refused: this run"));
}

// With a bound of 2^40 bytes only the count binds, so three frames are written. With a one-byte
// bound the first frame is still written before the run stops, so one is.
INSTANTIATE_TEST_SUITE_P(Cases, FrameBudget,
                         testing::Values(FrameBound{"ByCount", 3, std::uintmax_t{1} << 40, 3},
                                         FrameBound{"ByBytes", 1000, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The plugin module as the host's loader meets it: descriptor, factory, release order,
// registrations, settings page, and unloading for real.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>

#include "tests/support/HostFixture.h"
#include "tests/support/RawModule.h"

using testing::ElementsAre;
using testing_support::CompanionModule;
using testing_support::HostTest;
using testing_support::KorvaneModule;
using testing_support::RawModule;
using travenor::host::SharedLibrary;
using Travenor::Plugin::PluginSettingsWindow;
using Travenor::Plugin::TravenorPlugin;

namespace {

// The host's console manager and game wrapper, made so that their releases can be watched.
struct ReleaseWatch {
    // Written by the deleters, in the order the two pointers are actually freed.
    std::vector<std::string> events;
    // Weak so that watching adds no owner; the game wrapper's deleter reads its count.
    std::weak_ptr<CVarManagerWrapper> cvarManager;

    // The session's address is the wrapper's constructor argument; the returned pointer is its
    // only owner until the caller copies it.
    std::shared_ptr<CVarManagerWrapper> makeCvarManager(std::uintptr_t session) {
        std::shared_ptr<CVarManagerWrapper> made(new CVarManagerWrapper(session), [this](CVarManagerWrapper* p) {
            events.push_back("cvarManager");
            delete p;
        });
        cvarManager = made;
        return made;
    }
    std::shared_ptr<GameWrapper> makeGameWrapper(std::uintptr_t session) {
        return std::shared_ptr<GameWrapper>(new GameWrapper(session), [this](GameWrapper* p) {
            // Who still holds the console manager when the game wrapper goes tells the order.
            events.push_back("gameWrapper, cvarManager held " + std::to_string(cvarManager.use_count()));
            delete p;
        });
    }
};

// memcpy reads the field whatever its alignment, in the machine's byte order; offset counts bytes
// from the start of the block.
std::uint64_t Read64(const unsigned char* bytes, std::size_t offset) {
    std::uint64_t value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}
std::int32_t Read32(const unsigned char* bytes, std::size_t offset) {
    std::int32_t value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

}  // namespace

// The descriptor is read as raw bytes: 32-bit integers at offsets 0, 4, 40 and 44 and 64-bit
// pointers from 8 through 56, so the layout checked is one with 64-bit pointers.
TEST(PluginDescriptor, ReadsAtTheHostsOffsets) {
    RawModule module(KorvaneModule());
    ASSERT_TRUE(module.isOpen()) << module.error;
    auto* bytes = static_cast<const unsigned char*>(module.symbol("exports"));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(Read32(bytes, 0), 95);
    EXPECT_EQ(Read32(bytes, 4), 0);
    // Only the ending of this path is fixed by the test.
    EXPECT_THAT(reinterpret_cast<const char*>(Read64(bytes, 8)), testing::EndsWith("plugin/Korvane.cpp"));
    EXPECT_STREQ(reinterpret_cast<const char*>(Read64(bytes, 16)), "Korvane");
    EXPECT_STREQ(reinterpret_cast<const char*>(Read64(bytes, 24)), "write a plugin description here");
    EXPECT_STREQ(reinterpret_cast<const char*>(Read64(bytes, 32)), "1.0.0.75");
    EXPECT_EQ(Read32(bytes, 40), 1);
    EXPECT_EQ(Read32(bytes, 44), 0);
    // The last two pointers must equal the exported factory and release functions themselves.
    EXPECT_EQ(Read64(bytes, 48), reinterpret_cast<std::uint64_t>(module.symbol("getPlugin")));
    EXPECT_EQ(Read64(bytes, 56), reinterpret_cast<std::uint64_t>(module.symbol("deleteMe")));
}

TEST(PluginFactory, CreatesOneObjectAndStartsFreshAfterDeleteMe) {
    RawModule module(KorvaneModule());
    ASSERT_TRUE(module.isOpen()) << module.error;
    // Called before any object exists, deleteMe does nothing, and repeating it changes nothing.
    module.deleteMe();  // nothing to delete: harmless, twice
    module.deleteMe();

    // getPlugin hands back the same slot each time and fills it once; the slot is the object's
    // sole owner, count 1.
    auto& slot = module.getPlugin();
    TravenorPlugin* first = slot.get();
    EXPECT_EQ(&module.getPlugin(), &slot);
    EXPECT_EQ(slot.get(), first);
    EXPECT_EQ(slot.use_count(), 1);

    // A changed field marks this object so that the fresh one below can be told apart.
    static_cast<Korvane*>(first)->blueBall = 7;
    // deleteMe empties the slot itself, so the reference taken earlier now tests false.
    module.deleteMe();
    EXPECT_FALSE(slot);
    module.deleteMe();

    // A later getPlugin builds a new object with default fields rather than reviving the old one.
    auto& again = module.getPlugin();
    ASSERT_TRUE(again);
    auto& fresh = static_cast<Korvane&>(*again);
    EXPECT_EQ(fresh.shotLineY, 5040);
    EXPECT_EQ(fresh.blueBall, 0u);
    EXPECT_EQ(fresh.orangeBall, 0u);
    EXPECT_FALSE(fresh.ballRequestPending);
    EXPECT_FALSE(fresh.netcode);
    EXPECT_FALSE(fresh.cvarManager);
    EXPECT_FALSE(fresh.gameWrapper);
    module.deleteMe();
}

// Loads plugin objects straight from a module the test opened, filling them with pointers whose
// releases are logged.
class ReleaseOrder : public HostTest {
protected:
    // Fills the plugin as the loader would, and runs onLoad, so that netcode exists.
    void LoadRaw(RawModule& module, ReleaseWatch& watch, travenor::sim::Session& session) {
        // The companion is loaded first; the assertion below requires onLoad to have created
        // netcode.
        Install(Companion::Loaded);
        ASSERT_TRUE(host->loader.load("NetcodePlugin"));
        auto& plugin = module.getPlugin();
        plugin->cvarManager = watch.makeCvarManager(session.address());
        plugin->gameWrapper = watch.makeGameWrapper(session.address());
        plugin->onLoad();
        ASSERT_TRUE(static_cast<Korvane&>(*plugin).netcode);
    }
    // Removes the hooks and console entries registered under the session's address before the
    // module is closed.
    void DropRegistrations(travenor::sim::Session& session) {
        game().events.dropOwner(session.address());
        game().console.dropOwner(session.address());
    }
};

TEST_F(ReleaseOrder, DeleteMeWhileTheHostHoldsACopy) {
    ReleaseWatch watch;
    travenor::sim::Session session("Korvane");
    RawModule module(KorvaneModule());
    LoadRaw(module, watch, session);

    auto& slot = module.getPlugin();
    // A second owner, as the host may hold one; deleteMe must then empty the slot without
    // destroying the object.
    std::shared_ptr<TravenorPlugin> hostCopy = slot;
    module.deleteMe();
    EXPECT_FALSE(slot);  // empty at once
    EXPECT_TRUE(watch.events.empty());
    EXPECT_EQ(static_cast<Korvane&>(*hostCopy).shotLineY, 5040);  // still alive

    // Dropping the last owner destroys the object, which logs the gameWrapper release at once; the
    // console manager keeps an owner until the module is closed.
    hostCopy.reset();
    // netcode went first (it held copies of both), then gameWrapper while the object and
    // logCvarManager still held the console manager, then the object's cvarManager.
    EXPECT_THAT(watch.events, ElementsAre("gameWrapper, cvarManager held 2"));
    // Registrations are dropped before the module is closed, as in the other release test.
    DropRegistrations(session);
    module.close();
    EXPECT_THAT(watch.events, ElementsAre("gameWrapper, cvarManager held 2", "cvarManager"));
}

TEST_F(ReleaseOrder, UnloadWithoutDeleteMeReleasesLogManagerFirst) {
    ReleaseWatch watch;
    travenor::sim::Session session("Korvane");
    RawModule module(KorvaneModule());
    LoadRaw(module, watch, session);
    DropRegistrations(session);
    // Closing the module is what frees the object here, so both releases happen within this call.
    module.close();
    // logCvarManager was gone before the object: only the object's own reference was left.
    EXPECT_THAT(watch.events, ElementsAre("gameWrapper, cvarManager held 1", "cvarManager"));
}

TEST_F(HostTest, OnLoadRegistersInItsFixedOrderAndSetsTheLogLevel) {
    LoadKorvane(Companion::Loaded);
    std::vector<std::string> mine;
    // Only the plugin's own registrations are kept, picked by prefix from the latest batch
    // observed.
    for (auto& r : game().observed.registrations.latest())
        if (r.starts_with("Korvane: ")) mine.push_back(r);
    // The order is fixed: vehicle-input hook, spawnBalls command, drawable, match-init hook, then
    // the two console bindings.
    EXPECT_THAT(mine, ElementsAre("Korvane: HookEventPost Function TAGame.Car_TA.SetVehicleInput",
                                  "Korvane: registerNotifier spawnBalls \"DESCRIPTION\" 0",
                                  "Korvane: RegisterDrawable",
                                  "Korvane: HookEvent Function TAGame.MatchType_TA.Init",
                                  "Korvane: bindTo NETCODE_Log_Level",
                                  "Korvane: addOnValueChanged NETCODE_Message_In"));
    // With the companion loaded, its log-level variable exists at onLoad and is set to 2.
    EXPECT_EQ(game().console.findCvar("NETCODE_Log_Level")->value, "2");
}

TEST_F(HostTest, OnLoadWritesNoLineOfItsOwn) {
    Install(Companion::Loaded);
    ASSERT_TRUE(host->loader.load("NetcodePlugin"));
    // Only lines written after the companion loaded are checked, and each must start with one of
    // the three allowed prefixes.
    std::size_t from = mark();
    ASSERT_TRUE(host->loader.load("Korvane"));
    for (const std::string& line : linesSince(from))
        EXPECT_TRUE(line.starts_with("NetcodeManager function (") || line.starts_with("(A: ") ||
                    line.starts_with("Loaded plugin Korvane"))
            << line;
}

TEST_F(HostTest, LogLevelAbsentAtLoadIsNeverWritten) {
    // With the companion only installed, the log-level variable is absent at onLoad; the host
    // loads the companion during advance, and the plugin never writes the variable, so it stays 0.
    LoadKorvane(Companion::InstalledOnly);
    game().advance(5);  // the manager has the host load the companion meanwhile
    ASSERT_TRUE(host->loader.isLoaded("NetcodePlugin"));
    EXPECT_TRUE(korvane().netcode->netcodeReady);
    EXPECT_EQ(game().console.findCvar("NETCODE_Log_Level")->value, "0");
}

TEST_F(HostTest, SpawnBallsIgnoresItsArguments) {
    LoadKorvane();
    host->execute("match start balls 2");
    // Output and the chosen pair must be the same with and without arguments.
    auto plain = run("spawnBalls");
    const auto blue = korvane().blueBall, orange = korvane().orangeBall;
    EXPECT_EQ(run("spawnBalls a \"b c\" 3"), plain);
    EXPECT_EQ(korvane().blueBall, blue);
    EXPECT_EQ(korvane().orangeBall, orange);
}

TEST_F(HostTest, SpawnBallsInAnOnlineGameOnlyAsksTheMatchHost) {
    std::vector<std::string> relayed;
    // Records every relayed message's text for as long as the subscription lives.
    auto relaying = game().relay.subscribe([&](std::uintptr_t, const std::string& text) { relayed.push_back(text); });
    LoadKorvane(Companion::Loaded);
    host->execute("match start online balls 1");
    // Online, spawnBalls prints nothing and spawns nothing; it sends one request to the match
    // host.
    EXPECT_THAT(run("spawnBalls"), testing::IsEmpty());
    EXPECT_THAT(relayed, ElementsAre("[Korvane]ball_loc"));
    EXPECT_EQ(game().server->balls.size(), 1u);  // nothing spawned
    EXPECT_EQ(game().server->totalGameBalls, 1);

    // A second call while the request is outstanding sends nothing; starting a new match clears
    // that state, so the next call asks again.
    run("spawnBalls");  // the request is still outstanding
    EXPECT_EQ(relayed.size(), 1u);
    host->execute("match start online balls 1");  // a new match forgets it
    run("spawnBalls");
    EXPECT_THAT(relayed, ElementsAre("[Korvane]ball_loc", "[Korvane]ball_loc"));
}

namespace {

// One frame begun in each of two contexts of the test's own Dear ImGui, logging to a buffer, so
// that what a plugin draws can be found in whichever context it drew into.
struct TwoFrames {
    // Both contexts share one font atlas; the test creates and destroys them itself.
    ImGuiContext* contexts[2];
    ImFontAtlas fonts;

    TwoFrames() {
        unsigned char* pixels;
        int w, h;
        // Building the atlas's texture data first lets each NewFrame run; the pixels themselves
        // are not used.
        fonts.GetTexDataAsRGBA32(&pixels, &w, &h);
        // Each context is made current in turn, given a display size, kept from writing a settings
        // file, and left inside an open frame and window that log to a buffer.
        for (auto*& context : contexts) {
            context = ImGui::CreateContext(&fonts);
            ImGui::SetCurrentContext(context);
            ImGui::GetIO().DisplaySize = ImVec2(640, 480);
            ImGui::GetIO().IniFilename = nullptr;
            ImGui::NewFrame();
            ImGui::Begin("page");
            ImGui::LogToBuffer();
        }
    }
    // Dear ImGui ends logged lines the platform's way; the page's text is the same everywhere.
    std::string text(int i) const {
        // Reads the context's log buffer directly, which works whichever context is current.
        std::string logged = contexts[i]->LogBuffer.c_str();
        std::erase(logged, '\r');
        return logged;
    }
    // Each context must be current while it is finished, since these calls act on the current
    // context; the steps undo construction in reverse.
    ~TwoFrames() {
        for (auto* context : contexts) {
            ImGui::SetCurrentContext(context);
            ImGui::LogFinish();
            ImGui::End();
            ImGui::EndFrame();
            ImGui::DestroyContext(context);
        }
    }
};

}  // namespace

TEST_F(HostTest, SettingsPageDrawsItsLineIntoTheContextItWasGiven) {
    LoadKorvane();
    auto* window = dynamic_cast<PluginSettingsWindow*>(host->loader.plugin("Korvane").get());
    ASSERT_NE(window, nullptr);
    // Asked twice, the name stays the same.
    EXPECT_EQ(window->GetSettingsName(), "Korvane");
    EXPECT_EQ(window->GetSettingsName(), "Korvane");
    // The host's settings call renders the page and returns its text.
    EXPECT_EQ(host->settings.draw(*window), "Korvane plugin settings");

    TwoFrames frames;
    // A context's address is passed as an integer; later draws go only to that context.
    window->SetGuiContext(reinterpret_cast<std::uintptr_t>(frames.contexts[0]));
    window->DrawSettings();
    window->DrawSettings();
    // Two draws into the same context log two lines.
    EXPECT_EQ(frames.text(0), "Korvane plugin settings\nKorvane plugin settings");

    window->SetGuiContext(reinterpret_cast<std::uintptr_t>(frames.contexts[1]));
    window->DrawSettings();
    EXPECT_EQ(frames.text(1), "Korvane plugin settings");
    // Switching contexts leaves the first one's text unchanged.
    EXPECT_EQ(frames.text(0), "Korvane plugin settings\nKorvane plugin settings");
}

TEST_F(HostTest, HostCommandShowsTheSettingsPage) {
    LoadKorvane();
    // The host command prints a heading, then the page's text.
    EXPECT_THAT(run("plugin settings Korvane"), ElementsAre("Settings page \"Korvane\":", "Korvane plugin settings"));
}

TEST_F(HostTest, UnloadClosesTheModuleAndAReloadStartsFresh) {
    LoadKorvane();
    host->execute("match start balls 2");
    game().tick();
    ASSERT_NE(korvane().blueBall, 0u);
    const auto module = folder / "plugins" / "Korvane.dll";

    // Unloading unmaps the module file and removes its vehicle-input hook and its command.
    ASSERT_TRUE(host->loader.unload("Korvane"));
    EXPECT_FALSE(SharedLibrary::IsMapped(module)) << "the module stayed in memory";
    EXPECT_EQ(game().events.hookCount(travenor::sim::kVehicleInputFunction, true), 0u);
    EXPECT_EQ(run("spawnBalls"), std::vector<std::string>{"Unknown command: spawnBalls (type \"help\")"});

    ASSERT_TRUE(host->loader.load("Korvane"));
    // A reload constructs a new object: blueBall is back to 0 and each hook is registered exactly
    // once, not twice.
    EXPECT_EQ(korvane().blueBall, 0u);
    EXPECT_EQ(game().events.hookCount(travenor::sim::kVehicleInputFunction, true), 1u);
    EXPECT_EQ(game().events.hookCount(travenor::sim::kMatchInitFunction, false), 1u);
    EXPECT_THAT(run("spawnBalls"), ElementsAre("2 balls found, game expects 2"));
    game().advance(0.5);  // every handler runs again on the fresh object
    // The fresh object's draw handler produces calls in the next frame.
    auto frame = game().drawFrame();
    EXPECT_FALSE(frame->calls.empty());
}

// Windows keeps a loaded module's file locked; the host's users update a plugin by unloading it,
// replacing the file and loading it again, which must work on every platform.
TEST_F(HostTest, UnloadReleasesTheModuleFileForAnUpdate) {
    LoadKorvane();
    const auto module = folder / "plugins" / "Korvane.dll";
    std::error_code error;
#if defined(_WIN32)
    // Only on Windows: removing the file must fail while the module is loaded.
    EXPECT_FALSE(std::filesystem::remove(module, error)) << "a loaded module's file could be deleted";
    EXPECT_TRUE(std::filesystem::exists(module));
#endif

    ASSERT_TRUE(host->loader.unload("Korvane"));
    // After unload the file can be removed and replaced by a fresh copy of the built module.
    ASSERT_TRUE(std::filesystem::remove(module, error)) << error.message();
    std::filesystem::copy_file(KorvaneModule(), module, error);
    ASSERT_FALSE(error) << error.message();

    ASSERT_TRUE(host->loader.load("Korvane"));
    host->execute("match start balls 2");
    EXPECT_THAT(run("spawnBalls"), ElementsAre("2 balls found, game expects 2"));
}

TEST_F(HostTest, LoaderRefusesNamesThatReachAnotherPath) {
    Install(Companion::Loaded);
    // Relative paths, an absolute path, a leading dot and backslashes are each refused with one
    // line mentioning refusal.
    for (const char* name : {"../plugins/Korvane", "plugins/Korvane", "/tmp/Korvane", ".Korvane", "a\\\\b"}) {
        auto lines = run(std::string("plugin load ") + name);
        ASSERT_EQ(lines.size(), 1u) << name;
        EXPECT_THAT(lines[0], testing::HasSubstr("refused")) << name;
    }
    // None of the refused names leaves anything loaded.
    EXPECT_TRUE(host->loader.loadedNames().empty());
}

TEST_F(HostTest, MalformedLinesGetOneClearLine) {
    host->execute("match start");
    // Each line is malformed differently: unknown commands, missing or extra words, non-numeric or
    // out-of-range values, a bad install path.
    for (const char* line : {"frobnicate", "plugin", "plugin load", "plugin fly Korvane", "match start balls x",
                             "ball 9 place 1 2 3", "ball 0 place 1 2", "ball 0 launch a b c", "camera 1 2",
                             "tick -3", "wait forever", "canvas 10", "trv_install ../../x", "exec"}) {
        auto lines = run(line);
        // Each must produce exactly one line, whatever the error.
        EXPECT_EQ(lines.size(), 1u) << line;
    }
}

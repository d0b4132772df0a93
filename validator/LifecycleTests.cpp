// Loading, unloading and reloading in every order the host allows, with the plugin busy.
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "host/platform/SharedLibrary.h"
#include "validator/Breadcrumb.h"
#include "validator/Chaos.h"
#include "validator/Sandbox.h"

namespace travenor::validator {
namespace {

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

// Some play: a match now and then, ticks, frames.
void Play(Sandbox& box, Chaos& chaos, int ticks) {
    if (chaos.chance(50)) {
        sim::MatchOptions options;
        options.balls = chaos.below(4);
        box.game().startMatch(options);
    }
    for (int i = 0; i < ticks; ++i) {
        box.game().tick();
        if (chaos.chance(20)) box.game().drawFrame();
    }
}

// Listeners others hold on the variables a plugin owns, by variable name.
std::map<std::string, std::size_t> ForeignListeners(Sandbox& box, const std::string& owner) {
    // A variable that findCvar cannot find is left out of the map rather than counted as zero.
    // Listeners whose owner is the variable's own owner are not counted, so the map holds only
    // what other modules attached.
    std::map<std::string, std::size_t> counts;
    for (auto& name : box.registered(owner, Registered::Variable))
        if (sim::CVar* cvar = box.game().console.findCvar(name))
            counts[name] = std::count_if(cvar->listeners.begin(), cvar->listeners.end(),
                                         [&](auto& l) { return l->owner != cvar->owner; });
    return counts;
}

Outcome LoadUnloadCycles(const RunContext& context) {
    Sandbox box(context);
    Chaos chaos(context.seed);
    // The companion is loaded once and stays for every cycle. It is skipped when the plugin under
    // test is the companion itself.
    if (box.hasCompanion() && context.plugin != kCompanionName) box.load(kCompanionName);
    // The cycle count scales with strictness; for example, strictness 2 gives 20 cycles.
    const int cycles = 10 * context.strictness;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        Step("load and unload cycle " + std::to_string(cycle) + " of " + std::to_string(cycles));
        // The fault snapshot is taken per cycle, so a new fault is charged to the cycle that
        // raised it.
        const sim::Faults before = box.game().observed;
        if (!box.load(context.plugin))
            return Fail("load " + std::to_string(cycle) + " of " + std::to_string(cycles) + " failed: " + box.lastLine());
        Play(box, chaos, chaos.below(30));
        if (!box.unload(context.plugin)) return Fail("unload " + std::to_string(cycle) + " failed: " + box.lastLine());
        if (auto fault = NewFault(before, box.game().observed); !fault.empty())
            return Fail("in load/unload cycle " + std::to_string(cycle) + ", " + fault);
        // A module still mapped after unload would keep its globals, and the next load would not
        // begin from fresh state.
        if (host::SharedLibrary::IsMapped(std::filesystem::absolute(box.libraryOf(context.plugin))))
            return Fail("its module stayed mapped after unload " + std::to_string(cycle) +
                        ", so a reload would not start from fresh state");
    }
    return Pass(std::to_string(cycles) + " loads and unloads, each from fresh module state, left nothing behind");
}
const TestDeclaration kLoadUnloadCycles{{"load-unload", 1,
                                 "load, play and unload many times: the module really unmaps, `deleteMe` releases the plugin object, no fault",
                                 &LoadUnloadCycles, 20, 2, 20}};

Outcome UnloadMidMatch(const RunContext& context) {
    Chaos chaos(context.seed);
    // Each round builds a new Sandbox, so no state carries from one round to the next. The
    // companion is present in some rounds only, as Chaos decides.
    const int rounds = 3 * context.strictness;
    for (int round = 1; round <= rounds; ++round) {
        Step("round " + std::to_string(round) + " of " + std::to_string(rounds));
        Sandbox box(context);
        const bool withCompanion = box.hasCompanion() && context.plugin != kCompanionName && chaos.chance(50);
        if (withCompanion) box.load(kCompanionName);
        if (!box.load(context.plugin)) return Fail("load failed: " + box.lastLine());
        // Faults are counted from after the load, so this test judges only what happens during
        // play, unload and the 600 ticks afterwards.
        const sim::Faults before = box.game().observed;
        Play(box, chaos, chaos.below(400));  // timers it set, hooks and drawables are live
        box.unload(context.plugin);
        Play(box, chaos, 600);               // whatever it left queued must never run
        if (auto fault = NewFault(before, box.game().observed); !fault.empty())
            return Fail("in round " + std::to_string(round) + ", " + fault);
    }
    return Pass(std::to_string(rounds) + " unloads in the middle of play, timers pending, left nothing running");
}
const TestDeclaration kUnloadMidMatch{{"unload-mid-match", 1,
                                 "unload in the middle of play, timers pending; nothing of it runs afterwards",
                                 &UnloadMidMatch, 20, 3, 30}};

Outcome CompanionOrder(const RunContext& context) {
    {
        // The probe sandbox lives in its own scope, so it is destroyed before the four ordered
        // runs each build their own.
        Sandbox probe(context);
        if (context.plugin == kCompanionName) return NothingToCheck("it is the companion itself");
        if (!probe.hasCompanion()) return NothingToCheck("no companion is installed beside it");
    }
    Chaos chaos(context.seed);
    struct Order { const char* what; bool companionFirst; bool unloadCompanionFirst; };
    // The four entries cover both load orders crossed with both unload orders.
    const Order orders[] = {{"companion loaded first, unloaded first", true, true},
                            {"companion loaded first, unloaded last", true, false},
                            {"companion loaded last, unloaded first", false, true},
                            {"companion loaded last, unloaded last", false, false}};
    for (const Order& order : orders) {
        // Each order gets a fresh sandbox and its own fault snapshot, and 300 ticks of play
        // between each step.
        Sandbox box(context);
        const sim::Faults before = box.game().observed;
        if (order.companionFirst) box.load(kCompanionName);
        if (!box.load(context.plugin)) return Fail(std::string(order.what) + ": load failed: " + box.lastLine());
        if (!order.companionFirst) box.load(kCompanionName);
        Play(box, chaos, 300);
        box.unload(order.unloadCompanionFirst ? kCompanionName : context.plugin);
        Play(box, chaos, 300);
        box.unload(order.unloadCompanionFirst ? context.plugin : kCompanionName);
        Play(box, chaos, 300);
        if (auto fault = NewFault(before, box.game().observed); !fault.empty()) return Fail(std::string(order.what) + ": " + fault);
    }
    // The companion goes and comes back while the plugin stays: what the plugin listened to, it
    // still listens to.
    Sandbox box(context);
    box.load(kCompanionName);
    box.load(context.plugin);
    Play(box, chaos, 300);
    // The snapshot is taken only after 300 ticks with both loaded, so listeners the plugin
    // attaches during play are included. The two maps must match by variable name and count.
    const auto listening = ForeignListeners(box, kCompanionName);
    box.unload(kCompanionName);
    Play(box, chaos, 30);
    box.load(kCompanionName);
    Play(box, chaos, 300);
    if (ForeignListeners(box, kCompanionName) != listening)
        return Fail("after the companion was unloaded and loaded again, its variables lost listeners the plugin had");
    return Pass("every load and unload order with the companion held, and listeners survived the companion's reload");
}
const TestDeclaration kCompanionOrder{{"companion-order", 1,
                                 "the companion loaded and unloaded before or after it, and reloaded while it stays: its listeners on the companion's variables survive",
                                 &CompanionOrder, 30, 0, 40}};

Outcome QueuedCommandsAtUnload(const RunContext& context) {
    Chaos chaos(context.seed);
    for (int round = 1; round <= context.strictness; ++round) {
        Sandbox box(context);
        if (!box.load(context.plugin)) return Fail("load failed: " + box.lastLine());
        // The command is issued in the plugin's name through its own console manager, so it stays
        // queued as the plugin's line.
        auto plugin = box.host().loader.plugin(context.plugin);
        plugin->cvarManager->executeCommand("echo validator: queued by the plugin", false);
        // The handle is dropped before unloading, so the test holds no reference to the plugin
        // across the unload.
        plugin.reset();
        // Zero ticks: this call may only start a match, and leaves the queued line unprocessed
        // before the unload.
        Play(box, chaos, 0);
        box.unload(context.plugin);
        // Only console lines printed after the unload are searched, so output from while the
        // plugin was loaded does not count.
        const std::size_t from = box.linesSoFar();
        Play(box, chaos, 5);
        if (box.saidSince(from, "validator: queued by the plugin") || box.saidSince(from, "Loaded plugin") ||
            box.saidSince(from, "trv_install"))
            return Fail("a console line it queued ran after it was unloaded");
    }
    return Pass("console lines it queued were dropped with it at unload");
}
const TestDeclaration kQueuedCommandsAtUnload{{"queued-commands", 1,
                                 "console lines it queued are dropped when it unloads",
                                 &QueuedCommandsAtUnload, 20, 1, 50}};

Outcome InstallerBesideLoadedPlugins(const RunContext& context) {
    Sandbox box(context);
    std::vector<std::string> packages;
    std::error_code error;
    // Each subfolder of packages is one package name; a missing folder sets the error and yields
    // an empty list.
    for (auto& entry : std::filesystem::directory_iterator(box.folder() / "packages", error))
        if (entry.is_directory()) packages.push_back(entry.path().filename().string());
    if (packages.empty()) return NothingToCheck("the host has no package to install");
    if (!box.loadBesideCompanion(context.plugin)) return Fail("load failed: " + box.lastLine());
    std::map<std::string, std::string> libraries;
    // The library bytes of every loaded plugin, the companion included, are captured before any
    // install.
    for (auto& name : box.host().loader.loadedNames()) libraries[name] = Bytes(box.libraryOf(name));
    // Each package's library made to differ from the installed one, as an update would: written over
    // a loaded plugin's file, it would change the image under the running plugin.
    for (auto& package : packages)
        for (auto& entry : std::filesystem::directory_iterator(box.folder() / "packages" / package, error))
            if (entry.path().extension() == ".dll") std::ofstream(entry.path(), std::ios::app | std::ios::binary) << "update";
    for (auto& package : packages)
        for (int twice = 0; twice < 2; ++twice) box.host().execute("trv_install " + package);
    box.game().advance(1.0);
    for (auto& [name, bytes] : libraries) {
        if (!box.host().loader.isLoaded(name)) return Fail(name + " was unloaded by the installer");
        // Both the load state and the exact file bytes are compared, so an installer that swapped
        // a file under a running plugin fails even when the plugin stays loaded.
        if (Bytes(box.libraryOf(name)) != bytes) return Fail("the installer wrote over the library of " + name + " while it was loaded");
    }
    return Pass("installing every package twice left the libraries of loaded plugins as they were");
}
const TestDeclaration kInstallerBesideLoadedPlugins{{"installer", 1,
                                 "installing every package twice never writes over a loaded plugin's library",
                                 &InstallerBesideLoadedPlugins, 20, 0, 60}};

}  // namespace

}  // namespace travenor::validator

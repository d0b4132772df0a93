/*
 * Runs the simulated console: it splits command lines into words, dispatches them to plugin
 * commands, variables or host commands, and keeps a bounded history. Variables carry listeners and
 * integer bindings from any owner. When the owning plugin unloads, ownership passes to an heir, or
 * the listeners and bindings are parked until the name is registered again. Plugins' lines wait in
 * a queue that runQueued drains, dropping the lines of plugins unloaded meanwhile.
 */
#include "sim/Console.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

#include "sim/Game.h"

namespace travenor::sim {

// Splits on unquoted spaces, tabs and line breaks. A backslash takes the next character literally,
// and quotes group words without being kept, so set "a b" c gives set, a b and c, and "" gives one
// empty word.
std::vector<std::string> SplitConsoleLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        // A backslash as the last character fails this test and is kept as an ordinary character.
        if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

namespace {
// Only leading digits count: "12abc" gives 12. Text that does not start with a number, including
// text with a leading space, or that overflows int, leaves 0.
int BoundNumber(const std::string& value) {
    int number = 0;
    std::from_chars(value.data(), value.data() + value.size(), number);
    return number;
}
}  // namespace

bool Console::refusedAsHostName(Owner owner, const std::string& what, const std::string& name) {
    // With no host-name check installed, nothing is refused.
    if (!isHostName || !isHostName(name)) return false;
    logFrom(owner, what + ": refused \"" + name + "\": the host has a command of that name");
    return true;
}

CVar* Console::registerCvar(Owner owner, const std::string& name, const std::string& value,
                            const std::string& description) {
    if (refusedAsHostName(owner, "registerCvar", name)) return nullptr;
    auto& slot = cvars_[name];
    // A name registered again keeps its first value and description; another owner is added once
    // to the heirs who take over when the owner unloads.
    if (slot) {
        if (owner != slot->owner && std::find(slot->heirs.begin(), slot->heirs.end(), owner) == slot->heirs.end())
            slot->heirs.push_back(owner);
        return slot.get();
    }
    slot = std::make_unique<CVar>(owner, name, value, description);
    // Listeners and bindings parked when the previous owner unloaded come back, and the bound
    // integers take the new value.
    if (auto parked = parked_.find(name); parked != parked_.end()) {
        slot->listeners = std::move(parked->second.listeners);
        slot->bindings = std::move(parked->second.bindings);
        parked_.erase(parked);
        const int number = BoundNumber(slot->value);
        for (auto& binding : slot->bindings) *binding.target = number;
    }
    return slot.get();
}

CVar* Console::findCvar(const std::string& name) const {
    auto it = cvars_.find(name);
    return it == cvars_.end() ? nullptr : it->second.get();
}

void Console::setCvar(CVar& cvar, const std::string& value) {
    // Once a nested set was refused, every further set inside the same outermost listener chain is
    // dropped silently until the depth returns to zero.
    if (listenerDepth_ > 0 && nestRefused_) return;
    if (listenerDepth_ >= kListenerDepth) {
        nestRefused_ = true;
        log(cvar.name + ": not set: listeners that set variables nest at most " + std::to_string(kListenerDepth) +
            " deep");
        return;
    }
    struct Nesting {
        Console& console;
        explicit Nesting(Console& c) : console(c) { ++console.listenerDepth_; }
        ~Nesting() {
            if (--console.listenerDepth_ == 0) console.nestRefused_ = false;
        }
    } nesting(*this);
    std::string old = cvar.value;
    // The value and bindings change before any listener runs, so listeners see the new value and
    // get the old one as an argument.
    cvar.value = value;
    const int number = BoundNumber(value);
    for (auto& binding : cvar.bindings) *binding.target = number;
    // A listener may change the console; walk a copy and skip what was dropped meanwhile.
    std::uintptr_t address = cvar.address();
    auto listeners = cvar.listeners;
    for (auto& listener : listeners) {
        // Stops if a listener removed the variable itself.
        if (!FindObject(address)) return;
        if (std::find(cvar.listeners.begin(), cvar.listeners.end(), listener) == cvar.listeners.end()) continue;
        WatchedCall call(CurrentGame().observed.watch, listener->owner, "variable listener", cvar.name);
        listener->callback(old, CVarWrapper(address, listener->owner));
    }
}

bool Console::registerNotifier(Owner owner, const std::string& name, Command command,
                               const std::string& description, unsigned char permissions) {
    if (refusedAsHostName(owner, "registerNotifier", name)) return false;
    // Replaces any earlier command of that name, whoever owned it; the pointer is shared so
    // execute can keep a running command alive.
    notifiers_[name] = std::make_shared<Notifier>(Notifier{owner, std::move(command), description, permissions});
    return true;
}

std::vector<const CVar*> Console::cvars() const {
    std::vector<const CVar*> all;
    for (auto& [name, cvar] : cvars_) all.push_back(cvar.get());
    return all;
}

std::map<std::string, Console::CommandEntry> Console::commands() const {
    std::map<std::string, CommandEntry> all;
    for (auto& [name, notifier] : notifiers_) all.emplace(name, CommandEntry{notifier->owner, notifier->description});
    return all;
}

namespace {

std::string PluginName(Owner owner) {
    const Session* session = Find<Session>(owner);
    return session ? session->pluginName : std::string();
}

}  // namespace

void Console::append(ConsoleLine line) {
    ++linesLogged;
    if (sink) sink(line.shown());
    history.push_back(std::move(line));
    while (historyLimit && history.size() > historyLimit) history.pop_front();
}

void Console::log(const std::string& line) { append({issuer_, line}); }

void Console::logFrom(Owner owner, const std::string& text) { append({PluginName(owner), text}); }

bool Console::execute(const std::string& line) {
    std::vector<std::string> words = SplitConsoleLine(line);
    // Empty lines and lines starting with // or # are accepted and do nothing.
    if (words.empty() || words[0].starts_with("//") || words[0].starts_with("#")) return true;
    const std::string& name = words[0];
    // Plugin commands win over variables of the same name, and both win over host commands.
    if (auto it = notifiers_.find(name); it != notifiers_.end()) {
        auto notifier = it->second;  // keeps the callable alive while it runs
        WatchedCall call(CurrentGame().observed.watch, notifier->owner, "console command", name);
        notifier->command(words);
    } else if (CVar* cvar = findCvar(name)) {
        if (words.size() == 1) {
            log(name + " = \"" + cvar->value + "\"");
        } else {
            std::string value = words[1];
            // The remaining words are joined by single spaces, so volume 0.5   x sets the value
            // 0.5 x.
            for (std::size_t i = 2; i < words.size(); ++i) value += " " + words[i];
            setCvar(*cvar, value);
        }
    } else if (auto host = hostCommands; !host || !host(words)) {
        log("Unknown command: " + name + " (type \"help\")");
        return false;
    }
    return true;
}

void Console::enqueue(Owner owner, const std::string& line) {
    CurrentGame().observed.issued.add(line);
    // The plugin's name is taken now, so the line keeps its tag even if the plugin unloads before
    // it runs.
    queue_.push_back({owner, PluginName(owner), line});
}

void Console::runQueued() {
    // A line may unload the plugin that queued a later one; that later line goes with its plugin.
    std::deque<Queued> batch;
    // Lines queued while this batch runs wait for the next call.
    batch.swap(queue_);
    droppedDuringRun_.clear();
    while (!batch.empty()) {
        Queued next = std::move(batch.front());
        batch.pop_front();
        // Whatever the line answers is the issuing plugin's business, so it carries that plugin's tag.
        std::string outer = std::exchange(issuer_, next.source);
        log("> " + next.line);
        execute(next.line);
        issuer_ = std::move(outer);
        if (!droppedDuringRun_.empty()) {
            for (Owner gone : droppedDuringRun_)
                std::erase_if(batch, [gone](const Queued& q) { return q.owner == gone; });
            droppedDuringRun_.clear();
        }
    }
}

void Console::dropOwner(Owner owner) {
    // Owner 0 keeps its queued lines and its variables; only its commands, listeners and bindings
    // go.
    if (owner != 0) {
        std::erase_if(queue_, [owner](const Queued& q) { return q.owner == owner; });
        droppedDuringRun_.push_back(owner);
    }
    for (auto it = notifiers_.begin(); it != notifiers_.end();)
        it = it->second->owner == owner ? notifiers_.erase(it) : std::next(it);
    for (auto it = parked_.begin(); it != parked_.end();) {
        std::erase_if(it->second.listeners, [&](auto& l) { return l->owner == owner; });
        std::erase_if(it->second.bindings, [&](auto& b) { return b.owner == owner; });
        it = it->second.listeners.empty() && it->second.bindings.empty() ? parked_.erase(it) : std::next(it);
    }
    for (auto it = cvars_.begin(); it != cvars_.end();) {
        CVar& cvar = *it->second;
        std::erase_if(cvar.listeners, [&](auto& l) { return l->owner == owner; });
        std::erase_if(cvar.bindings, [&](auto& b) { return b.owner == owner; });
        std::erase(cvar.heirs, owner);
        if (cvar.owner != owner || owner == 0) {
            ++it;
            continue;
        }
        if (!cvar.heirs.empty()) {
            // The earliest remaining heir takes the variable, with its value unchanged.
            cvar.owner = cvar.heirs.front();
            cvar.heirs.erase(cvar.heirs.begin());
            ++it;
            continue;
        }
        // Other owners' listeners and bindings are parked so that registerCvar can restore them
        // when the name returns.
        if (!cvar.listeners.empty() || !cvar.bindings.empty())
            parked_[cvar.name] = Parked{std::move(cvar.listeners), std::move(cvar.bindings)};
        it = cvars_.erase(it);
    }
}

}  // namespace travenor::sim

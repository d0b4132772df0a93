/*
 * Writes breadcrumbs into the CrashRecord set by UseCrashRecord: the test's step and the plugin
 * callback in progress. Until a record is set, every write is skipped. PluginCalls keeps a stack
 * of open calls. entering pushes a call and writes it as the breadcrumb. left pops the call, times
 * it when it belongs to the watched plugin, and rewrites the breadcrumb for the call now on top,
 * or clears it.
 */
#include "validator/Breadcrumb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim/Game.h"

namespace travenor::validator {
namespace {

CrashRecord* record = nullptr;

void CopyText(char* into, std::size_t room, std::string_view text) {
    // room must be at least 1. At most room - 1 bytes are copied and the result is always
    // NUL-terminated, so a 300-byte text into a 240-byte field keeps 239 bytes.
    const std::size_t n = std::min(room - 1, text.size());
    if (n > 0) std::memcpy(into, text.data(), n);
    into[n] = '\0';
}

constexpr double kBinRatio = 1.05;

}  // namespace

void UseCrashRecord(CrashRecord* crashRecord) { record = crashRecord; }
CrashRecord* CurrentCrashRecord() { return record; }

std::string Whereabouts(const CrashRecord& record) {
    std::string where;
    if (record.step[0]) where += std::string(", in ") + record.step;
    if (record.call[0]) where += std::string(", ") + record.call;
    return where;
}

void Step(std::string_view what) {
    if (record) CopyText(record->step, sizeof record->step, what);
}

void InsideHost(std::string_view what) {
    if (record) CopyText(record->call, sizeof record->call, what);
}

void CostFigures::add(std::int64_t nanoseconds) {
    // The bin is the logarithm base 1.05 of the time: 1000 ns gives ln 1000 / ln 1.05 ≈ 141.6, so
    // bin 141. Times of at most 1 ns go to bin 0, and anything past the last bin is clamped into
    // it.
    const double at = nanoseconds <= 1 ? 0.0 : std::log(static_cast<double>(nanoseconds)) / std::log(kBinRatio);
    ++bins_[std::min(kBins - 1, static_cast<int>(at))];
    ++count_;
    worst_ = std::max(worst_, nanoseconds);
}

std::int64_t CostFigures::median() const {
    long seen = 0;
    for (int bin = 0; bin < kBins; ++bin)
        if ((seen += bins_[bin]) * 2 >= count_ && count_ > 0)
            return static_cast<std::int64_t>(std::pow(kBinRatio, bin + 0.5));
    return 0;
}

const std::string& PluginCalls::nameOf(std::uintptr_t owner) {
    // A call is looked up once when it is entered and again when it is left, so the last owner's
    // name is cached.
    if (owner != cachedOwner_) {
        const sim::Session* session = sim::Find<sim::Session>(owner);
        cachedOwner_ = owner;
        cachedName_ = session ? session->pluginName : "a plugin that is gone";
    }
    return cachedName_;
}

void PluginCalls::leaveBreadcrumb() {
    if (!record) return;
    // With no call open, an empty call field marks the time between callbacks.
    if (depth_ == 0) {
        record->call[0] = '\0';
        return;
    }
    const Open& call = open_[depth_ - 1];
    std::string text = "inside " + nameOf(call.owner) + "'s " + call.kind;
    if (!call.detail.empty()) text += " \"" + call.detail + "\"";
    CopyText(record->call, sizeof record->call, text);
}

void PluginCalls::entering(std::uintptr_t owner, const char* kind, const std::string& detail) {
    // open_ only grows, and its entries are reused on later calls at the same depth.
    if (open_.size() <= depth_) open_.emplace_back();
    Open& call = open_[depth_++];
    call.owner = owner;
    call.kind = kind;
    call.detail = detail;
    leaveBreadcrumb();
    // The clock starts after the breadcrumb write, so that work is not charged to the plugin.
    call.start = std::chrono::steady_clock::now();
}

void PluginCalls::left() {
    // The end time is read before any bookkeeping, for the same reason.
    const auto end = std::chrono::steady_clock::now();
    if (depth_ == 0) return;
    const Open& call = open_[--depth_];
    // Calls are matched by plugin name, and any kind that begins with "hook" is counted as a hook
    // call.
    if (nameOf(call.owner) == plugin_) {
        const auto spent = std::chrono::duration_cast<std::chrono::nanoseconds>(end - call.start).count();
        if (std::strncmp(call.kind, "hook", 4) == 0) hooks_.add(spent);
        else if (std::strcmp(call.kind, "drawable") == 0) drawableNanoseconds_ += spent;
    }
    // After the pop, the breadcrumb names the enclosing call, or is emptied at depth 0.
    leaveBreadcrumb();
}

PluginCalls& ThePluginCalls() {
    static PluginCalls calls;
    return calls;
}

}  // namespace travenor::validator

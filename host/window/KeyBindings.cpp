/*
 * Answers questions about the kKeyBindings table: finding a row by action or by label, building
 * the overlay's aligned lines and the status line's words, and drawing the overlay. Every list
 * follows the table's order.
 */
#include "host/window/KeyBindings.h"

#include <imgui.h>

#include <algorithm>

namespace travenor::host {

namespace {

// Every action has its row in the table.
const KeyBinding& FindAction(KeyAction action) {
    // The header's static_assert on EachActionOnce ensures this search finds a row.
    return *std::find_if(kKeyBindings.begin(), kKeyBindings.end(),
                         [action](const KeyBinding& binding) { return binding.action == action; });
}

}  // namespace

int KeyFor(KeyAction action) { return FindAction(action).key; }

// Matches the label exactly and case-sensitively, so "f1" gives null. Mouse labels also match and
// return a row whose key is kNoKey.
const KeyBinding* FindKey(std::string_view label) {
    auto found = std::find_if(kKeyBindings.begin(), kKeyBindings.end(),
                              [label](const KeyBinding& binding) { return binding.label == label; });
    return found == kKeyBindings.end() ? nullptr : &*found;
}

std::vector<std::string> KeyOverlayLines() {
    std::size_t widest = 0;
    for (const KeyBinding& binding : kKeyBindings) widest = std::max(widest, binding.label.size());
    std::vector<std::string> lines;
    for (const KeyBinding& binding : kKeyBindings) {
        std::string line(binding.label);
        // Pads each label to the widest plus two spaces. The widest is "right mouse button" at 18
        // characters, so "F1" gets 18 spaces.
        line.append(widest + 2 - binding.label.size(), ' ');
        lines.push_back(line.append(binding.does));
    }
    return lines;
}

std::string StatusKeys() {
    std::string keys;
    for (const KeyBinding& binding : kKeyBindings) {
        // Only rows that have a status word appear, separated by two spaces.
        if (binding.status.empty()) continue;
        if (!keys.empty()) keys += "  ";
        keys.append(binding.label).append(" ").append(binding.status);
    }
    return keys;
}

void DrawKeyOverlay() {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The pivot of 0.5, 0.5 centres the window on the display, and ImGuiCond_Always re-centres it
    // each frame as auto-resize changes its size.
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowBgAlpha(0.85f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("Keys", nullptr, flags)) {
        // The title takes its key from the table, so rebinding ShowKeys updates it too.
        const std::string title = "Keys (" + std::string(FindAction(KeyAction::ShowKeys).label) + " hides this list)";
        ImGui::TextUnformatted(title.c_str());
        ImGui::Separator();
        for (const std::string& line : KeyOverlayLines()) ImGui::TextUnformatted(line.c_str());
    }
    // Called whether or not Begin returned true, as Dear ImGui's Begin/End pairing requires.
    ImGui::End();
}

}  // namespace travenor::host

/*
 * Fills the settings page: its name, one line of text, and the host's Dear ImGui context it draws
 * into.
 */
#include <imgui.h>

#include "plugin/Korvane.h"
#include "plugin/ModuleState.h"

void Korvane::DrawSettings() {
    static constexpr char kLine[] = "Korvane plugin settings";
    ImGui::TextUnformatted(kLine, kLine + sizeof kLine - 1);
}

std::string Korvane::GetSettingsName() { return kPluginClassName; }

void Korvane::SetGuiContext(std::uintptr_t ctx) {
    ImGui::SetCurrentContext(reinterpret_cast<ImGuiContext*>(ctx));
}

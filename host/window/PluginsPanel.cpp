/*
 * Draws the plugins panel each frame: one row per loaded plugin with Unload and Reload buttons, a
 * bordered child region where each plugin that offers a settings page draws it, and a field to
 * load a plugin by name. None of the buttons calls the loader while drawing; each queues a closure
 * in requests for the caller to run between frames. Each settings page is drawn with Dear ImGui's
 * text log switched on, and what it drew is stored in pageText_ under the page's title.
 */
#include "host/window/PluginsPanel.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>

namespace travenor::host {

void PluginsPanel::draw(PluginLoader& loader, ImGuiContext* gui, std::vector<std::function<void()>>& requests) {
    if (!open) return;
    ImGui::SetNextWindowPos(ImVec2(10, 34), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(380, 300), ImGuiCond_FirstUseEver);
    // Begin returns false when the window is collapsed, but End must still be called to match it,
    // which this early return does.
    if (!ImGui::Begin("Plugins", &open)) return ImGui::End();
    // Cleared only when the body is drawn, so the map keeps the last open frame's pages, and pages
    // of plugins that are no longer loaded drop out.
    pageText_.clear();
    for (const std::string& name : loader.loadedNames()) {
        // Every row has the same "Unload" and "Reload" labels, so the plugin's name is pushed as
        // an ID to keep each row's buttons distinct.
        ImGui::PushID(name.c_str());
        ImGui::TextUnformatted(name.c_str());
        ImGui::SameLine(200);
        // Straight to the loader: a console line could be taken by whoever registered its words.
        if (ImGui::SmallButton("Unload")) requests.push_back([&loader, name] { loader.unload(name); });
        ImGui::SameLine();
        if (ImGui::SmallButton("Reload"))
            requests.push_back([&loader, name] {
                // The plugin is loaded again only when the unload succeeded.
                if (loader.unload(name)) loader.load(name);
            });
        auto plugin = loader.plugin(name);
        if (auto* page = dynamic_cast<Travenor::Plugin::PluginSettingsWindow*>(plugin.get())) {
            const std::string title = page->GetSettingsName();
            if (ImGui::BeginChild(title.c_str(), ImVec2(0, 3 * ImGui::GetFrameHeightWithSpacing()), true)) {
                page->SetGuiContext(reinterpret_cast<std::uintptr_t>(gui));
                // Text items mirror into the log while it is on: how a test reads the page back.
                ImGui::LogToBuffer();
                page->DrawSettings();
                // The buffer is read before LogFinish, because LogFinish ends the capture and
                // clears the buffer.
                pageText_[title] = gui->LogBuffer.c_str();
                ImGui::LogFinish();
            }
            ImGui::EndChild();
        }
        ImGui::PopID();
    }
    ImGui::Separator();
    ImGui::SetNextItemWidth(200);
    const bool entered = ImGui::InputText("##load", loadName_, sizeof loadName_, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine();
    if ((ImGui::Button("Load") || entered) && loadName_[0] != '\0') {
        // The loader checks the name.
        requests.push_back([&loader, name = std::string(loadName_)] { loader.load(name); });
        loadName_[0] = '\0';
    }
    ImGui::End();
}

}  // namespace travenor::host

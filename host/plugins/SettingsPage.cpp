/*
 * Gives the host a Dear ImGui context of its own in which a plugin draws its settings page for one
 * frame, with ImGui's text log capturing the items drawn.
 */
#include "host/plugins/SettingsPage.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace travenor::host {

SettingsPages::SettingsPages() : context_(ImGui::CreateContext()) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(800, 600);
    io.IniFilename = nullptr;
    unsigned char* pixels;
    int width, height;
    // The font atlas is built here because NewFrame needs it.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    // The context that was current is restored, or this one is left current if there was none.
    ImGui::SetCurrentContext(previous ? previous : context_);
}

SettingsPages::~SettingsPages() { ImGui::DestroyContext(context_); }

std::string SettingsPages::draw(Travenor::Plugin::PluginSettingsWindow& window) {
    ImGui::SetCurrentContext(context_);
    window.SetGuiContext(reinterpret_cast<std::uintptr_t>(context_));
    ImGui::NewFrame();
    ImGui::Begin(window.GetSettingsName().c_str());
    // Text items mirror into the log while it is on: that is how the host reads the page back.
    ImGui::LogToBuffer();
    window.DrawSettings();
    std::string text = context_->LogBuffer.c_str();
    ImGui::LogFinish();
    ImGui::End();
    ImGui::EndFrame();
    return text;
}

}  // namespace travenor::host

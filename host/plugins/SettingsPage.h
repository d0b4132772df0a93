// The host's settings pages: a plugin draws its page into the host's own Dear ImGui context.
#pragma once
#include <string>

#include "travenor/PluginAbi.h"

struct ImGuiContext;

namespace travenor::host {

class SettingsPages {
public:
    SettingsPages();                                     // creates the host's Dear ImGui context
    ~SettingsPages();
    SettingsPages(const SettingsPages&) = delete;
    SettingsPages& operator=(const SettingsPages&) = delete;

    // Draws the page in one frame and returns the text of what it drew, one item a line.
    std::string draw(Travenor::Plugin::PluginSettingsWindow& window);
    ImGuiContext* context() const { return context_; }

private:
    ImGuiContext* context_;
};

}  // namespace travenor::host

// The plugins panel: the loaded plugins with unload and reload buttons, a field to load one by
// name, and each plugin's settings page, drawn by the plugin itself into a window the host began.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/plugins/PluginLoader.h"

struct ImGuiContext;

namespace travenor::host {

class PluginsPanel {
public:
    bool open = false;

    // Buttons and the load field only ask: their calls to the loader go to requests, run between frames.
    void draw(PluginLoader& loader, ImGuiContext* gui, std::vector<std::function<void()>>& requests);
    // What each settings page drew in the last frame the panel was open, as Dear ImGui's text log.
    const std::map<std::string, std::string>& pageText() const { return pageText_; }

private:
    char loadName_[64] = "";
    std::map<std::string, std::string> pageText_;
};

}  // namespace travenor::host

// The companion plugin of our host: it owns the message variables, relays every write of
// NETCODE_Message_Out to the other players' games through the relay the host offers its plugins,
// and writes each text the relay brings from them into NETCODE_Message_In as "[class][sender]text".
#include <charconv>
#include <string>

#include "CompanionVariables.h"
#include "travenor/PlayerRelayWrapper.h"
#include "travenor/Sdk.h"

using Travenor::Plugin::PluginDescriptor;
using Travenor::Plugin::TravenorPlugin;

namespace {

// The sender goes right after the class field, so that a plugin tells who sent a text without
// trusting the text. Without a class field there is no place for it and the text stays as it is.
std::string WithSender(const std::string& text, std::uintptr_t sender) {
    const auto close = text.find(']');
    if (text.empty() || text[0] != '[' || close == std::string::npos) return text;
    return text.substr(0, close + 1) + "[" + std::to_string(sender) + "]" + text.substr(close + 1);
}

class NetcodePlugin : public TravenorPlugin {
public:
    void onLoad() override {
        cvarManager->registerCvar(companion::kLogLevel, "0", "log level of plugins that message through NetcodePlugin");
        messageIn_ = cvarManager->registerCvar(companion::kMessageIn, "", "the last message that reached this player");
        CVarWrapper out = cvarManager->registerCvar(companion::kMessageOut, "", "write a message here to send it");
        faultOption_ = cvarManager->registerCvar(
            companion::kTestFault, "", "test option: \"drop N\" or \"garble N\" loses or damages the next N messages");
        out.addOnValueChanged([this](std::string, CVarWrapper cvar) { Relay(cvar.getStringValue()); });
        PlayerRelayWrapper(cvarManager->memory_address).onReceive([this](PriWrapper sender, const std::string& text) {
            messageIn_.setValue(WithSender(text, sender.memory_address));
        });
    }

private:
    void Relay(std::string text) {
        // The test option loses or damages a number of outgoing messages, then clears itself.
        std::string fault = faultOption_.getStringValue();
        if (!fault.empty()) {
            auto space = fault.find(' ');
            std::string kind = fault.substr(0, space);
            // The count is typed by a user: out of range or not a number, the option does nothing.
            int left = space == std::string::npos ? 1 : 0;
            if (space != std::string::npos) {
                const char* end = fault.data() + fault.size();
                if (std::from_chars(fault.data() + space + 1, end, left).ptr != end) left = 0;
            }
            if (left > 0 && (kind == "drop" || kind == "garble")) {
                faultOption_.setValue(left > 1 ? kind + " " + std::to_string(left - 1) : "");
                if (kind == "drop") return;
                auto classEnd = text.find(']');
                std::size_t at = classEnd == std::string::npos ? 0 : classEnd + 1;
                text.insert(at, "#~");
            }
        }
        PlayerRelayWrapper(cvarManager->memory_address).send(text);
    }

    CVarWrapper messageIn_;
    CVarWrapper faultOption_;
};

std::shared_ptr<NetcodePlugin> instance;

}  // namespace

extern "C" TRAVENOR_PLUGIN_API void* getPlugin() {
    if (!instance) instance = std::make_shared<NetcodePlugin>();
    return &instance;
}

extern "C" TRAVENOR_PLUGIN_API void deleteMe() { instance.reset(); }

extern "C" TRAVENOR_PLUGIN_API const PluginDescriptor exports = {
    95, 0, __FILE__, companion::kPluginName, "relays texts between the players of a match", "1.0.0", 1, 0,
    &getPlugin, &deleteMe,
};

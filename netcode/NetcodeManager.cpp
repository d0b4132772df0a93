/*
 * Links a plugin to the companion plugin. The constructor starts a loop that looks for the
 * companion among the loaded plugins, or else loads or installs it and tries again every two
 * seconds. Once the companion is found, InitializeNetcode binds the log level and listens on the
 * incoming variable. Sends and receives are both gated on netcodeReady, and a received message
 * reaches the callback only when its class field names this plugin.
 */
#include "netcode/NetcodeManager.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>

#include "netcode/CompanionNames.h"
#include "plugin/HostExtensions.h"

namespace {

const auto kLibraryLoaded = std::chrono::steady_clock::now();

// Attempts 1 to 19 do work and the call that reaches 20 stops the loop, so at most 19 passes run,
// 36 seconds apart from first to last at kRetryDelay.
constexpr int kAttemptLimit = 20;
constexpr float kRetryDelay = 2.0f;
constexpr char kMissingVariable[] = "NetcodePlugin is loaded, but could not find cvar ";

}  // namespace

int loadAttempts = 0;

// Anything outside 0 to 2147483647 ms becomes -1; for example, 25 days (2160000000 ms) logs as -1.
long long WholeMilliseconds(std::chrono::steady_clock::duration elapsed) {
    const auto count = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    return count < 0 || count > std::numeric_limits<std::int32_t>::max() ? -1 : count;
}

long long MillisecondsSinceLoad() { return WholeMilliseconds(std::chrono::steady_clock::now() - kLibraryLoaded); }

NetcodeManager::NetcodeManager(std::shared_ptr<CVarManagerWrapper> cvarManager,
                               std::shared_ptr<GameWrapper> gameWrapper,
                               Travenor::Plugin::PluginDescriptor descriptor, MessageCallback messageCallback)
    : cvarManager(std::move(cvarManager)), gameWrapper(std::move(gameWrapper)), descriptor(descriptor),
      messageCallback(std::move(messageCallback)) {
    NetcodeLoadLoop(true);
}

void NetcodeManager::LogPlain(const std::string& text) { cvarManager->log(text); }

void NetcodeManager::LogLevel1(const std::string& text) {
    if (*logLevel > 0) cvarManager->log("(A: " + std::to_string(MillisecondsSinceLoad()) + ")   " + text);
}

void NetcodeManager::LogLevel3(const std::string& text) {
    if (*logLevel > 2) cvarManager->log("(C: " + std::to_string(MillisecondsSinceLoad()) + ")   " + text);
}

bool NetcodeManager::CheckNetcodeLoaded(std::string functionName) {
    if (netcodeReady) return true;
    LogPlain("NetcodeManager function (" + functionName + ") failed. NetcodePlugin is not loaded.");
    return false;
}

void NetcodeManager::SendNewMessage(std::string text) {
    if (!CheckNetcodeLoaded("NetcodeManager::SendNewMessage")) return;
    // A text "hello" from class MyPlugin goes out as "[MyPlugin]hello", and the receiving side's
    // ParseMessage reads the bracket as the class field.
    std::string envelope = "[" + std::string(descriptor.pluginClass) + "]" + text;
    LogLevel3("Sending NetcodeManager message: " + envelope);
    cvarManager->getCvar(kCompanionMessageOut).setValue(envelope);
}

void NetcodeManager::NetcodeLoadLoop(bool firstAttempt) {
    if (CheckNetcodeLoaded("NetcodeManager::NetcodeLoadLoop")) return;
    loadAttempts = firstAttempt ? 1 : loadAttempts + 1;
    if (loadAttempts >= kAttemptLimit) return;

    PluginManagerWrapper plugins = gameWrapper->GetPluginManager();
    if (!plugins.IsNull()) {
        if (auto* loaded = plugins.GetLoadedPlugins()) {
            for (const auto& entry : *loaded) {
                const char* name = entry && entry->descriptor ? entry->descriptor->pluginClass : nullptr;
                if (name && std::strlen(name) == sizeof kCompanionClass - 1 &&
                    std::memcmp(name, kCompanionClass, sizeof kCompanionClass - 1) == 0) {
                    // Returns without scheduling another attempt even when InitializeNetcode stops
                    // early on a missing variable, so that case leaves the manager not ready.
                    InitializeNetcode();
                    return;
                }
            }
        }
    }
    // Loads the companion when its library is already in the plugins folder, otherwise runs the
    // install command; the next attempt then checks the loaded list again.
    cvarManager->executeCommand(IsNetcodePluginInstalled() ? "plugin load NetcodePlugin" : "trv_install 166", false);
    gameWrapper->SetTimeout([this](GameWrapper*) { NetcodeLoadLoop(false); }, kRetryDelay);
}

bool NetcodeManager::IsNetcodePluginInstalled() {
    std::filesystem::path library = gameWrapper->GetTravenorPath() / "plugins" / kCompanionLibrary;
    std::error_code error;  // a path that cannot be examined counts as absent: the installer is asked
    return std::filesystem::exists(library, error);
}

void NetcodeManager::InitializeNetcode() {
    CVarWrapper levelVariable = cvarManager->getCvar(kCompanionLogLevel);
    if (levelVariable.IsNull()) {
        LogPlain(kMissingVariable + std::string(kCompanionLogLevel));
        return;
    }
    // Must exist before any LogLevel1 or LogLevel3 call, since both dereference it; it starts at 1
    // and then follows the bound variable.
    logLevel = std::make_shared<int>(1);
    levelVariable.bindTo(logLevel);

    CVarWrapper incoming = cvarManager->getCvar(kCompanionMessageIn);
    CVarWrapper outgoing = cvarManager->getCvar(kCompanionMessageOut);
    if (incoming.IsNull()) {
        LogLevel1(kMissingVariable + std::string(kCompanionMessageIn));
        return;
    }
    if (outgoing.IsNull()) {
        LogLevel1(kMissingVariable + std::string(kCompanionMessageOut));
        return;
    }
    // Each change triggers one ReceiveMessage, which rereads the variable's current value instead
    // of using the callback's arguments.
    incoming.addOnValueChanged([this](std::string, CVarWrapper) { ReceiveMessage(); });
    netcodeReady = true;
    LogLevel1("NetcodeManager has successfully detected that NetcodePlugin is loaded. Ready to go.");
}

void NetcodeManager::ReceiveMessage() {
    if (!CheckNetcodeLoaded("NetcodeManager::ReceiveMessage")) return;
    std::string raw = cvarManager->getCvar(kCompanionMessageIn).getStringValue();
    LogLevel3("Receiving message: " + raw);
    NetcodeMessage message = ParseMessage(raw);
    if (message.PluginClassName != descriptor.pluginClass) return;
    LogParsedMessage(message);
    messageCallback(message.MessageContent, message.Sender);
}

NetcodeMessage NetcodeManager::ParseMessage(const std::string& raw) {
    NetcodeMessage message;
    std::size_t end = 0;
    message.PluginClassName = ParseBracketField(raw, 0, end);
    // end is npos only when raw opens with "[" and has no "]"; a value not opening with "[" leaves
    // end at 0 and the class empty.
    if (end == std::string::npos) return message;  // unterminated class field: nothing to deliver

    const std::size_t classEnd = end;
    // For "[Foo][123]hi" the class closes at 4, the sender closes at 9 and the content is "hi";
    // for "[Foo]hi" no "[" follows, so end stays 4.
    std::string senderText = ParseBracketField(raw, end + 1, end);
    if (end == std::string::npos) {
        // A sender field that never closes is no sender field: it stays part of the content, and
        // the message is delivered without a sender.
        end = classEnd;
        senderText.clear();
    }

    std::uint64_t address = 0;
    // An empty or "0" field, a non-number, and a number IsMatchPlayer rejects all leave address 0,
    // which gives a null sender.
    if (!senderText.empty() && senderText != "0") {
        const std::uint64_t candidate = ParseSenderNumber(senderText);
        if (IsMatchPlayer(*gameWrapper, candidate)) address = candidate;
    }
    message.Sender = PriWrapper(address);
    message.MessageContent = end + 1 < raw.size() ? raw.substr(end + 1) : std::string();
    return message;
}

void NetcodeManager::LogParsedMessage(NetcodeMessage message) {
    if (*logLevel <= 2) return;
    std::string senderName = "NULL";
    if (!message.Sender.IsNull()) {
        UnrealStringWrapper name = message.Sender.GetPlayerName();
        if (!name.IsNull()) senderName = name.ToString();
    }
    LogLevel3("Parsed message:\nPluginClassName: " + message.PluginClassName + "\nSender: " + senderName +
              "\nMessageContent: " + message.MessageContent);
}

// The plugin's messenger to the other players of a match. It carries nothing over the network
// itself: it hands texts to the companion plugin "NetcodePlugin" through that plugin's console
// variables, loading or installing the companion first when it is missing.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "netcode/NetcodeMessage.h"
#include "travenor/Sdk.h"

class NetcodeManager {
public:
    using MessageCallback = std::function<void(const std::string& message, PriWrapper sender)>;

    // Copies its arguments and makes the first attempt to find the companion before it returns.
    NetcodeManager(std::shared_ptr<CVarManagerWrapper> cvarManager, std::shared_ptr<GameWrapper> gameWrapper,
                   Travenor::Plugin::PluginDescriptor descriptor, MessageCallback messageCallback);

    void SendNewMessage(std::string text);               // "[" class "]" text to the companion; dropped when not ready
    bool CheckNetcodeLoaded(std::string functionName);   // ready? otherwise one failure line naming the caller
    void NetcodeLoadLoop(bool firstAttempt);             // one attempt to find, load or install the companion
    bool IsNetcodePluginInstalled();                     // is the companion's library in the plugins folder?
    void InitializeNetcode();                            // bind the log level, listen for messages, become ready
    void ReceiveMessage();                               // read the companion's incoming text, deliver what is ours
    NetcodeMessage ParseMessage(const std::string& raw); // split an incoming value; senders are confirmed
    void LogParsedMessage(NetcodeMessage message);       // level-3 debug line for a delivered message

    std::shared_ptr<int> logLevel;                       // follows the companion's log level once it is found
    std::shared_ptr<CVarManagerWrapper> cvarManager;
    std::shared_ptr<GameWrapper> gameWrapper;
    Travenor::Plugin::PluginDescriptor descriptor;       // only pluginClass is used
    MessageCallback messageCallback;
    bool netcodeReady = false;                           // set once, never cleared

private:
    void LogPlain(const std::string& text);
    void LogLevel1(const std::string& text);             // "(A: T)   text" when the level is above 0
    void LogLevel3(const std::string& text);             // "(C: T)   text" when the level is above 2
};

// Attempts made by the load loop; module-wide, set back to 1 by every manager's first attempt.
extern int loadAttempts;

// Milliseconds since the library was loaded, -1 when that does not fit a signed 32-bit integer: the
// time in the manager's level-1 and level-3 lines.
long long MillisecondsSinceLoad();
[[nodiscard]] long long WholeMilliseconds(std::chrono::steady_clock::duration elapsed);  // the same rule, any span

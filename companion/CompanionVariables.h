// The companion plugin's name and the console variables it owns, named once for everything on the
// host side (the companion, the host, the tests). Korvane keeps its own copies of these texts
// (netcode/CompanionNames.h): a plugin cannot rely on another plugin's headers.
#pragma once

namespace companion {

inline constexpr const char* kPluginName = "NetcodePlugin";
inline constexpr const char* kLogLevel = "NETCODE_Log_Level";
inline constexpr const char* kMessageIn = "NETCODE_Message_In";
inline constexpr const char* kMessageOut = "NETCODE_Message_Out";
inline constexpr const char* kTestFault = "NETCODE_Test_Fault";

}  // namespace companion

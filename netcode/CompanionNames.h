// The companion plugin as Korvane knows it: its class name, its library and the console variables
// it owns. Korvane keeps its own copy of these texts: a plugin cannot rely on another plugin's headers.
#pragma once

inline constexpr char kCompanionClass[] = "NetcodePlugin";
inline constexpr char kCompanionLibrary[] = "NetcodePlugin.dll";
inline constexpr char kCompanionLogLevel[] = "NETCODE_Log_Level";      // set to "2" by onLoad, bound by the manager
inline constexpr char kCompanionMessageIn[] = "NETCODE_Message_In";    // what reaches this player
inline constexpr char kCompanionMessageOut[] = "NETCODE_Message_Out";  // what this player sends

// The incoming message envelope: "[" class "]" then an optional "[" sender "]", then the content.
#pragma once
#include <cstddef>
#include <string>

#include "travenor/PriWrapper.h"

struct NetcodeMessage {
    std::string PluginClassName;       // the plugin the message is for; empty without a class field
    PriWrapper Sender;                 // the sending player; null when none was given or confirmed
    std::string MessageContent;        // the text, unchanged
};

// The bracketed text that opens at start. When raw has "[" at start and a "]" after it, end becomes
// the position of that "]" (std::string::npos when there is none); otherwise end is left alone.
std::string ParseBracketField(const std::string& raw, std::size_t start, std::size_t& end);

// Reads a sender field as formatted input reads an unsigned 64-bit decimal: blanks skipped, digits
// up to the first other character, 0 when there are none.
std::uint64_t ParseSenderNumber(const std::string& text);

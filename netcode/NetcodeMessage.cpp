/*
 * Splits the bracketed fields of an incoming message and reads a sender number, turning bad input
 * into empty text or 0.
 */
#include "netcode/NetcodeMessage.h"

#include <sstream>

std::string ParseBracketField(const std::string& raw, std::size_t start, std::size_t& end) {
    std::string result;
    if (!raw.empty() && start < raw.size() && raw[start] == '[') {
        end = raw.find(']', start);
        if (end != std::string::npos) result = raw.substr(start + 1, end - start - 1);
    }
    return result;
}

std::uint64_t ParseSenderNumber(const std::string& text) {
    std::istringstream in(text);
    std::uint64_t number = 0;
    in >> number;
    // So "12ab" gives 12 and "abc" gives 0.
    return in.fail() ? 0 : number;
}

// The texts of the ball assignment exchange: the match host's location reply, and how a client
// cuts it into fields and reads each field as an integer.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "travenor/ValueTypes.h"

// "X,Y,Z", each component truncated toward zero to a signed 32-bit integer; nothing when a
// component is not finite or does not fit, since no integer stands for it.
std::optional<std::string> FormatLocationReply(Vector location);

// Cut at every comma: a leading comma or two in a row give an empty field, one trailing comma adds
// no empty last field, and an empty text has no fields.
std::vector<std::string> SplitReplyFields(const std::string& text);

struct ReplyInt {
    enum class Status { Ok, Invalid, OutOfRange } status;
    int value;
};

// A signed 32-bit decimal: leading white space skipped, an optional sign, digits up to the first
// other character; Invalid when no digit stands there, OutOfRange when it does not fit.
ReplyInt ParseReplyInt(const std::string& field);

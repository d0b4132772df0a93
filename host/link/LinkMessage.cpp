/*
 * Reads and writes the link's text messages: a kind word, then fields separated by single spaces.
 * ParseToHost and ParseToClient first reject empty or oversized packets, then read each field
 * through Words, whose every read returns whether it found a valid value, so the first failed read
 * returns a Refuse naming what was wrong. Finish accepts a message only when nothing, not even a
 * separator, is left, while TEXT takes the whole remainder. Write builds the same layouts, and
 * Carriable and LinkName apply the parser's bounds on balls and names.
 */
#include "host/link/LinkMessage.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

#include "host/Limits.h"

namespace travenor::host::link {
namespace {

using limits::kMaxLinkBalls;
using limits::kMaxLinkCoordinate;
using limits::kMaxLinkId;
using limits::kMaxLinkNameBytes;
using limits::kMaxLinkPacketBytes;
using limits::kMaxLinkPlayers;
using limits::kMaxLinkPlaylistId;
using limits::kMaxLinkTextBytes;

// Spaces, control bytes and DEL are refused; bytes from 0x80 up pass, so multibyte UTF-8 names are
// kept.
bool IsNameByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > ' ' && byte != 0x7f;
}

// Words separated by exactly one space; every read says whether it found what it was asked for, so a
// message reads as a chain of checks and the first failing one names the fault.
class Words {
public:
    explicit Words(std::string_view text) : rest_(text) {}

    bool atEnd() const { return rest_.empty(); }

    // On "1 2" this returns "1" and leaves "2"; on "1  2" the second call returns an empty word,
    // which every reader refuses.
    std::string_view word() {
        const auto space = rest_.find(' ');
        std::string_view taken = rest_.substr(0, space);
        rest_ = space == std::string_view::npos ? std::string_view() : rest_.substr(space + 1);
        // A trailing separator would leave an empty last word: that is a fault, not an end.
        if (space != std::string_view::npos && rest_.empty()) trailingSpace_ = true;
        return taken;
    }

    std::string_view tail() {  // everything left, as it stands
        std::string_view taken = rest_;
        rest_ = {};
        return taken;
    }

    bool trailingSpace() const { return trailingSpace_; }

    template <typename Number>
    bool number(Number& out, Number low, Number high) {
        // The whole word must parse: "12x" leaves bytes unread, "-1" fails for an unsigned type,
        // and a value beyond the type is an error, not a wrapped number.
        std::string_view text = word();
        if (text.empty()) return false;
        Number value{};
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size()) return false;
        // from_chars reads "inf" and "nan" for floats; they are refused before the range check,
        // which NaN would pass since every comparison with it is false.
        if constexpr (std::is_floating_point_v<Number>) {
            if (!std::isfinite(value)) return false;
        }
        if (value < low || value > high) return false;
        out = value;
        return true;
    }

    // Ids start at 1, so 0 never names a player.
    bool id(std::uint32_t& out) { return number<std::uint32_t>(out, 1, kMaxLinkId); }

    bool name(std::string& out) {
        std::string_view text = word();
        // A name is one word, so it can sit between other fields.
        if (text.empty() || text.size() > kMaxLinkNameBytes) return false;
        for (char c : text)
            if (!IsNameByte(c)) return false;
        out.assign(text);
        return true;
    }

private:
    std::string_view rest_;
    bool trailingSpace_ = false;
};

template <typename Message>
Parsed<Message> Refuse(std::string why) {
    return Parsed<Message>{std::variant<Message, std::string>(std::in_place_index<1>, std::move(why))};
}

// Builds the message in place: one construction, no copy of a variant into a variant.
template <typename Message, typename Kind>
Parsed<Message> Accept(Kind kind) {
    return Parsed<Message>{
        std::variant<Message, std::string>(std::in_place_index<0>, std::in_place_type<Kind>, std::move(kind))};
}

// Empty when the packet's size is acceptable in either direction.
std::string SizeFault(std::string_view packet) {
    // Checked before any word is read, in either direction.
    if (packet.empty()) return "empty packet";
    if (packet.size() > kMaxLinkPacketBytes) return "packet of " + std::to_string(packet.size()) + " bytes";
    return {};
}

bool Coordinate(float value) { return std::isfinite(value) && std::fabs(value) <= kMaxLinkCoordinate; }

bool ReadVector(Words& words, Vector& v) {
    // Any finite float reads here; Carriable applies the coordinate bound to the whole ball
    // afterwards.
    constexpr float kAny = std::numeric_limits<float>::max();
    return words.number(v.x, -kAny, kAny) && words.number(v.y, -kAny, kAny) && words.number(v.z, -kAny, kAny);
}

bool ReadBall(Words& words, LinkBall& ball) {
    // Eleven fields in the order Write prints them: id, location, velocity, pitch, yaw, roll and
    // radius.
    return words.number<std::uint64_t>(ball.id, 1, UINT64_MAX) && ReadVector(words, ball.location) &&
           ReadVector(words, ball.velocity) && words.number(ball.rotation.pitch, INT32_MIN, INT32_MAX) &&
           words.number(ball.rotation.yaw, INT32_MIN, INT32_MAX) &&
           words.number(ball.rotation.roll, INT32_MIN, INT32_MAX) &&
           words.number(ball.radius, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max()) &&
           Carriable(ball);
}

template <typename Message, typename Kind>
Parsed<Message> Finish(Words& words, Kind message, const char* kind) {
    // "BYE " is at its end too, but consuming its separator set trailingSpace; "BYE x" still has
    // bytes.
    if (!words.atEnd() || words.trailingSpace()) return Refuse<Message>(std::string(kind) + " with trailing bytes");
    return Accept<Message>(std::move(message));
}

Parsed<ToClient> ParseText(Words& words, bool withSender) {
    Text text;
    if (withSender && !words.id(text.senderId)) return Refuse<ToClient>("TEXT without a valid sender");
    // Everything after the kind's separator, or after the sender, spaces included; it may be
    // empty, and it ends the packet, so no trailing check follows.
    text.text.assign(words.tail());
    if (text.text.size() > kMaxLinkTextBytes) return Refuse<ToClient>("TEXT longer than the limit");
    return Accept<ToClient>(std::move(text));
}

}  // namespace

Parsed<ToHost> ParseToHost(std::string_view packet) {
    if (auto why = SizeFault(packet); !why.empty()) return Refuse<ToHost>(why);
    Words words(packet);
    const std::string_view kind = words.word();
    if (kind == "HELLO") {
        Hello hello;
        if (!words.name(hello.name)) return Refuse<ToHost>("HELLO without a valid name");
        return Finish<ToHost>(words, std::move(hello), "HELLO");
    }
    if (kind == "BYE") return Finish<ToHost>(words, Bye{}, "BYE");
    if (kind == "TEXT") {
        auto text = ParseText(words, false);
        if (!text.ok()) return Refuse<ToHost>(text.error());
        // ParseText builds a ToClient; its Text is moved into a ToHost, and a refusal keeps its
        // reason.
        return Accept<ToHost>(std::get<Text>(text.message()));
    }
    return Refuse<ToHost>("unknown message kind");
}

Parsed<ToClient> ParseToClient(std::string_view packet) {
    if (auto why = SizeFault(packet); !why.empty()) return Refuse<ToClient>(why);
    Words words(packet);
    const std::string_view kind = words.word();
    if (kind == "WELCOME") {
        Welcome welcome;
        int count = 0;
        if (!words.id(welcome.yourId)) return Refuse<ToClient>("WELCOME without a valid id");
        if (!words.number(count, 1, kMaxLinkPlayers)) return Refuse<ToClient>("WELCOME with a bad player count");
        std::set<std::uint32_t> ids;
        for (int i = 0; i < count; ++i) {
            LinkPlayer player;
            if (!words.id(player.id) || !words.name(player.name)) return Refuse<ToClient>("WELCOME with a bad player");
            // "WELCOME 2 2 1 Red 2 Blue" gives yourId 2 and two players; listing id 1 twice, or no
            // player 2, is refused.
            if (!ids.insert(player.id).second) return Refuse<ToClient>("WELCOME lists a player twice");
            welcome.players.push_back(std::move(player));
        }
        if (!ids.count(welcome.yourId)) return Refuse<ToClient>("WELCOME does not list its own player");
        return Finish<ToClient>(words, std::move(welcome), "WELCOME");
    }
    if (kind == "PLAYER") {
        PlayerJoined joined;
        if (!words.id(joined.player.id) || !words.name(joined.player.name))
            return Refuse<ToClient>("PLAYER without a valid id and name");
        return Finish<ToClient>(words, std::move(joined), "PLAYER");
    }
    if (kind == "LEFT") {
        PlayerLeft left;
        if (!words.id(left.id)) return Refuse<ToClient>("LEFT without a valid id");
        return Finish<ToClient>(words, left, "LEFT");
    }
    if (kind == "FULL") return Finish<ToClient>(words, MatchFull{}, "FULL");
    if (kind == "END") return Finish<ToClient>(words, MatchEnded{}, "END");
    if (kind == "MATCH") {
        MatchStarted started;
        // Unlike ids, playlist 0 is accepted.
        if (!words.number(started.playlistId, 0, kMaxLinkPlaylistId)) return Refuse<ToClient>("MATCH without a valid playlist");
        return Finish<ToClient>(words, started, "MATCH");
    }
    if (kind == "TICK") {
        BallStates states;
        int count = 0;
        // A TICK may carry no balls, and ball ids are unique within one.
        if (!words.number(count, 0, kMaxLinkBalls)) return Refuse<ToClient>("TICK with a bad ball count");
        std::set<std::uint64_t> ids;
        for (int i = 0; i < count; ++i) {
            LinkBall ball;
            if (!ReadBall(words, ball)) return Refuse<ToClient>("TICK with a bad ball");
            if (!ids.insert(ball.id).second) return Refuse<ToClient>("TICK lists a ball twice");
            states.balls.push_back(ball);
        }
        return Finish<ToClient>(words, std::move(states), "TICK");
    }
    // Toward a client a TEXT carries its sender's id first; toward the host it carries none.
    if (kind == "TEXT") return ParseText(words, true);
    return Refuse<ToClient>("unknown message kind");
}

std::string Write(const ToHost& message) {
    struct {
        std::string operator()(const Hello& m) const { return "HELLO " + m.name; }
        std::string operator()(const Text& m) const { return "TEXT " + m.text; }
        std::string operator()(const Bye&) const { return "BYE"; }
    } write;
    return std::visit(write, message);
}

std::string Write(const ToClient& message) {
    struct {
        std::string operator()(const Welcome& m) const {
            // The parser requires this count between 1 and kMaxLinkPlayers and followed by exactly
            // that many id and name pairs.
            std::string out = "WELCOME " + std::to_string(m.yourId) + " " + std::to_string(m.players.size());
            for (auto& p : m.players) out += " " + std::to_string(p.id) + " " + p.name;
            return out;
        }
        std::string operator()(const PlayerJoined& m) const {
            return "PLAYER " + std::to_string(m.player.id) + " " + m.player.name;
        }
        std::string operator()(const PlayerLeft& m) const { return "LEFT " + std::to_string(m.id); }
        std::string operator()(const MatchFull&) const { return "FULL"; }
        std::string operator()(const MatchStarted& m) const { return "MATCH " + std::to_string(m.playlistId); }
        std::string operator()(const BallStates& m) const {
            std::string out = "TICK " + std::to_string(m.balls.size());
            char record[256];
            for (auto& b : m.balls) {
                // %.9g gives back the very same float when read.
                std::snprintf(record, sizeof record, " %llu %.9g %.9g %.9g %.9g %.9g %.9g %d %d %d %.9g",
                              static_cast<unsigned long long>(b.id), b.location.x, b.location.y, b.location.z,
                              b.velocity.x, b.velocity.y, b.velocity.z, b.rotation.pitch, b.rotation.yaw,
                              b.rotation.roll, b.radius);
                // Each record begins with a space, so the fields stay single-space separated.
                out += record;
            }
            return out;
        }
        // Sender first, as ParseText reads it with a sender.
        std::string operator()(const Text& m) const { return "TEXT " + std::to_string(m.senderId) + " " + m.text; }
        std::string operator()(const MatchEnded&) const { return "END"; }
    } write;
    return std::visit(write, message);
}

bool Carriable(const LinkBall& ball) {
    // All six components must be finite and within kMaxLinkCoordinate; the radius too, and above
    // zero.
    for (float v : {ball.location.x, ball.location.y, ball.location.z, ball.velocity.x, ball.velocity.y, ball.velocity.z})
        if (!Coordinate(v)) return false;
    return ball.id != 0 && Coordinate(ball.radius) && ball.radius > 0;
}

std::string LinkName(std::string_view name) {
    // Cut to kMaxLinkNameBytes, then each refused byte becomes '_': "a b" gives "a_b", and an
    // empty name gives "Player", so the result always passes Words::name.
    std::string clean(name.substr(0, kMaxLinkNameBytes));
    for (char& c : clean)
        if (!IsNameByte(c)) c = '_';
    return clean.empty() ? "Player" : clean;
}

}  // namespace travenor::host::link

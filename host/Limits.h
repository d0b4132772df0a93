// Every bound the host puts on what a console line, a script, a plugin or a peer can make it do, in one
// place: no input may make the host allocate without bound or spin forever. The README lists them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace travenor::host::limits {

// ---- Console lines and scripts.

// A console or script line longer than this is refused whole (and never held in memory whole).
inline constexpr std::size_t kLineLength = 4096;
// Scripts that run scripts: how deep, and how many lines one script run (with all it runs) may take.
inline constexpr int kScriptDepth = 8;
inline constexpr long kScriptLines = 100'000;
inline constexpr long kScriptTicks = 120L * 3600 * 4;   // four hours of game time per script run
// The console keeps this many of its latest lines; older ones are still shown, just not kept.
inline constexpr std::size_t kHistoryLines = 10'000;
// Lines typed at a terminal, kept for the Up key across runs.
inline constexpr std::size_t kTypedHistoryLines = 1000;

// ---- Plugins.

inline constexpr std::size_t kPluginNameBytes = 100;    // a plugin's module name, as "plugin load" takes it

// ---- Real-time play.

// A paced game this many ticks behind the wall clock (a long command ran) starts its clock over
// instead of racing to catch up; the live window runs at most this many ticks a frame and drops the rest.
inline constexpr long kPaceCatchUpTicks = 120;
inline constexpr long kWindowTicksPerFrame = 30;

// ---- The simulated match.

inline constexpr int kBalls = 16;                       // balls in one match, at kick-off and added
inline constexpr int kCarsPerTeam = 4;
inline constexpr int kPlaylistId = 1'000'000;
// One console line runs at most an hour of game time, whether as ticks or as seconds.
inline constexpr long kTicksPerLine = 120L * 3600;
inline constexpr double kWaitSeconds = 3600;
// Locations and velocities, in game units; far beyond the pitch, well inside a float.
inline constexpr double kCoordinate = 1'000'000;
// Rotator components: whole numbers in 32 bits, as the game stores them.
inline constexpr double kRotatorComponent = 2'147'483'647;
inline constexpr int kCanvasWidth = 7680;               // frames up to 8K
inline constexpr int kCanvasHeight = 4320;
inline constexpr double kFovDegrees = 180;              // a horizontal FOV is above 0 and below this

// ---- Files the host writes.

// "frames EVERY FOLDER" over one run of the host, however many times it is given: game time bounds
// neither the disk nor the wall clock (8K frames every tick for an allowed script would fill disks).
inline constexpr long kRunFrameFiles = 100'000;
inline constexpr std::uintmax_t kRunFrameBytes = std::uintmax_t{4} << 30;   // 4 GiB

// ---- The online link.

inline constexpr std::size_t kMaxLinkPacketBytes = 16 * 1024;   // any one message, either way; bigger ones are refused
inline constexpr std::size_t kMaxLinkWaitingBytes = 256 * 1024; // what one peer may have buffered, not yet handled
inline constexpr std::size_t kMaxLinkPeers = 32;                // connection slots of a match host, pending ones included
inline constexpr std::size_t kLinkAnswerSlots = 1;              // and beyond them, to tell a newcomer the host is busy
inline constexpr int kMaxLinkPlayers = 8;                       // players in one online match, bots and match host included
inline constexpr int kMaxLinkBalls = 64;                        // balls one state message may carry
inline constexpr std::size_t kMaxLinkNameBytes = 32;            // a player's name on the link
inline constexpr std::size_t kMaxLinkTextBytes = 4096;          // one companion text
inline constexpr std::uint32_t kMaxLinkId = 1000000000;         // player ids, ball ids' own bound is their 64 bits
inline constexpr int kMaxLinkPlaylistId = 1000000;
inline constexpr float kMaxLinkCoordinate = 1.0e7f;             // |location|, |velocity| and radius of a ball
inline constexpr double kLinkHandshakeSeconds = 2.0;            // a connection must finish its handshake in this time
inline constexpr double kLinkBusyHandshakeSeconds = 0.25;       // or this, once three quarters of the slots are taken
inline constexpr double kLinkHelloSeconds = 3.0;                // and say who it is this long after its request
// With every slot taken, a new connection request gets the place of the oldest connection that has
// not said HELLO, once that one has had this long to say it.
inline constexpr double kLinkStrangerGraceSeconds = 0.5;
inline constexpr double kLinkSilenceSeconds = 5.0;              // a peer that acknowledges nothing this long has gone
inline constexpr double kLinkTextsPerSecond = 20.0;             // companion texts a peer may send, on average
inline constexpr double kLinkTextBurst = 40.0;                  // and at once
inline constexpr double kLinkEndSeconds = 15.0;                 // how long a closing match host waits for every client
inline constexpr int kLinkEventsPerService = 4096;              // a peer that never stops sending cannot hold the game thread
inline constexpr int kLinkTimeoutRetries = 32;                  // unanswered resends before the silence above counts
inline constexpr double kLinkGoodbyeSeconds = 0.5;              // a game leaving the link waits this long for its goodbye
inline constexpr double kLinkJoinSeconds = 10;                  // "link join" gives up on a match host after this
inline constexpr double kLinkWaitSeconds = 600;                 // the longest a link command waits for other processes
inline constexpr int kLinkWaitPlayers = 1000;                   // "link wait N": N at most this

}  // namespace travenor::host::limits

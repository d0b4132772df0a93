// The plugin-facing wrappers over the simulated game. Every operation looks its object up in the
// registry first and answers a zero value when nothing of the right kind lives at the address.
#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "sim/SlotTable.h"
#include "sim/Game.h"
#include "travenor/Sdk.h"

using namespace travenor::sim;
using slots::Live;

namespace {

// Any actor kind passes, because IsActorKind decides from the kind kept in the slot. The object
// itself is only cast once its slot answers to this exact address.
Actor* LiveActor(std::uintptr_t address) {
    const slots::Slot* slot = slots::LiveSlot(address);
    return slot && IsActorKind(slot->kind) ? static_cast<Actor*>(slot->object) : nullptr;
}

// The object behind a handle a plugin uses, counting a handle that names something gone.
Actor* UsedActor(std::uintptr_t address) {
    // A stale use is counted only for an address that is nonzero and names nothing live at all. An
    // address naming a live object of another kind, such as a playlist, gives null without being
    // counted.
    Actor* actor = LiveActor(address);
    if (!actor && address != 0 && !FindObject(address)) ++CurrentGame().observed.staleActorUses;
    return actor;
}

Session* LiveSession(std::uintptr_t address) { return Live<Session>(address); }

}  // namespace

// ---- actors

bool ActorWrapper::IsNull() const { return LiveActor(memory_address) == nullptr; }
// A gone actor both adds a stale use and reads as a zero vector, so the plugin sees no error and
// the host still sees the use.
Vector ActorWrapper::GetLocation() const {
    Actor* actor = UsedActor(memory_address);
    return actor ? actor->location : Vector{};
}
Vector ActorWrapper::GetVelocity() const {
    Actor* actor = UsedActor(memory_address);
    return actor ? actor->velocity : Vector{};
}
// Setting through a null, gone or non-actor address changes nothing; only the stale count may
// move.
void ActorWrapper::SetVelocity(Vector velocity) {
    if (Actor* actor = UsedActor(memory_address)) actor->velocity = velocity;
}
Rotator ActorWrapper::GetRotation() const {
    Actor* actor = UsedActor(memory_address);
    return actor ? actor->rotation : Rotator{};
}

// The kind check is Ball's own, so an address naming a live car is null here even though
// ActorWrapper::IsNull calls it live.
bool BallWrapper::IsNull() const { return Live<Ball>(memory_address) == nullptr; }
float BallWrapper::GetRadius() const {
    Ball* ball = Live<Ball>(memory_address);
    // The same counting rule as UsedActor, written out here because the look-up is by Ball rather
    // than by any actor kind.
    if (!ball && memory_address != 0 && !FindObject(memory_address)) ++CurrentGame().observed.staleActorUses;
    return ball ? ball->radius : 0.0f;
}

bool CameraWrapper::IsNull() const { return Live<Camera>(memory_address) == nullptr; }
float CameraWrapper::GetFOV() const {
    Camera* camera = Live<Camera>(memory_address);
    return camera ? camera->fov : 0.0f;
}

// ---- game state

bool GameSettingPlaylistWrapper::IsNull() const { return Live<Playlist>(memory_address) == nullptr; }
int GameSettingPlaylistWrapper::GetPlaylistId() const {
    Playlist* playlist = Live<Playlist>(memory_address);
    return playlist ? playlist->id : 0;
}

// The array wrapper holds the server's own address, so its count is the length of the server's
// list, with gone entries included.
int ArrayWrapper<BallWrapper>::Count() const {
    Server* server = Live<Server>(memory_address);
    return server ? static_cast<int>(server->balls.size()) : 0;
}
BallWrapper ArrayWrapper<BallWrapper>::Get(int index) const {
    Server* server = Live<Server>(memory_address);
    // An index out of range and a gone entry both give a null BallWrapper. For example, with balls
    // {b0, gone}, Count is 2 but Get(1) gives address 0.
    if (!server || index < 0 || index >= static_cast<int>(server->balls.size()) || !server->balls[index])
        return BallWrapper(0);
    return BallWrapper(server->balls[index]->address());
}

bool GameEventWrapper::IsNull() const { return Live<Server>(memory_address) == nullptr; }
GameSettingPlaylistWrapper GameEventWrapper::GetPlaylist() const {
    Server* server = Live<Server>(memory_address);
    // A live server without a playlist gives address 0 too, so the result's IsNull cannot tell a
    // match without a playlist from a gone server.
    return GameSettingPlaylistWrapper(server && server->playlist ? server->playlist->address() : 0);
}

ArrayWrapper<BallWrapper> ServerWrapper::GetGameBalls() const {
    // The server is looked up again in every Count and Get, so an array taken earlier turns empty
    // once its server is gone.
    return ArrayWrapper<BallWrapper>(Live<Server>(memory_address) ? memory_address : 0);
}
int ServerWrapper::GetTotalGameBalls() const {
    Server* server = Live<Server>(memory_address);
    return server ? server->totalGameBalls : 0;
}
void ServerWrapper::SetTotalGameBalls(int count) {
    // Negative counts are stored as 0, for example -3 becomes 0; any other count is stored as
    // given.
    if (Server* server = Live<Server>(memory_address)) server->totalGameBalls = count < 0 ? 0 : count;
}
void ServerWrapper::ResetBalls() {
    // Only the count is changed by SetTotalGameBalls; the balls follow it only when this reset
    // runs.
    if (Server* server = Live<Server>(memory_address)) server->resetBalls();
}

// ---- players

bool UnrealStringWrapper::IsNull() const { return Live<PlayerName>(memory_address) == nullptr; }
std::string UnrealStringWrapper::ToString() const {
    PlayerName* name = Live<PlayerName>(memory_address);
    return name ? name->text : std::string();
}

bool PlayerReplicationInfoWrapper::IsNull() const { return Live<Player>(memory_address) == nullptr; }
// A player without a name, like a gone player, gives a string wrapper at address 0, whose ToString
// is empty.
UnrealStringWrapper PlayerReplicationInfoWrapper::GetPlayerName() const {
    Player* player = Live<Player>(memory_address);
    return UnrealStringWrapper(player && player->name ? player->name->address() : 0);
}

// ---- canvas

bool CanvasWrapper::IsNull() const { return Live<Canvas>(memory_address) == nullptr; }
Vector2 CanvasWrapper::GetSize() const {
    Canvas* canvas = Live<Canvas>(memory_address);
    return canvas ? canvas->size : Vector2{};
}
namespace {

// What the host watches of a projection: points at or behind the camera, and, while asked to, every
// point.
[[gnu::noinline]] void NoteProjection(Canvas& canvas, Vector location) {
    // The test is written !(depth > 0) so that a not-a-number depth also counts as at or behind
    // the camera.
    if (canvas.recordProjections) canvas.recordProjection(location);
    if (!(canvas.projection.depth(location) > 0)) ++CurrentGame().observed.projectedBehind;
}

}  // namespace

Vector2F CanvasWrapper::ProjectF(Vector location) const {
    Canvas* canvas = Live<Canvas>(memory_address);
    if (!canvas) return Vector2F{};
    // The projection first; what the host watches of it is noted after, out of line, on a path of
    // its own that the usual point never takes.
    const Vector2F at = canvas->projection.project(location);
    // This is the same test NoteProjection makes, so the usual point, in front and unrecorded,
    // costs one comparison and no call. The projected point is returned whichever way the test
    // goes.
    if (!(canvas->projection.depth(location) > 0) || canvas->recordProjections) [[unlikely]]
        NoteProjection(*canvas, location);
    return at;
}

namespace {

// A point's two coordinates in the low lanes, the others zero.
__m128 Lanes(Vector2F point) {
    // The point's two floats are copied bit for bit as one 64-bit double, and _mm_set_sd loads
    // that into the low half of the register and zeroes the high half. The cast reinterprets it as
    // four floats with no conversion.
    double both;
    std::memcpy(&both, &point, sizeof both);
    return _mm_castpd_ps(_mm_set_sd(both));
}

// A drawn line's coordinates must all be finite; the count is the validator's. All four at once:
// x − x is zero for a finite x and not-a-number for anything else.
void NoteLine(__m128 ends) {
    // For example, ends {1, 2, inf, 3} give {0, 0, NaN, 0}; the unordered compare flags lane 2,
    // the mask is nonzero and the count rises by one. A line adds one however many of its
    // coordinates are bad.
    const __m128 zeroWhenFinite = _mm_sub_ps(ends, ends);
    if (_mm_movemask_ps(_mm_cmpunord_ps(zeroWhenFinite, zeroWhenFinite)) != 0) ++CurrentGame().observed.nonFiniteLines;
}

// The call's fields are written straight into the list, both ends in one store from the register
// that holds them. A whole DrawCall built first and copied in is read back as one block right after
// its parts were stored, which the processor cannot forward from the separate stores: that stall
// was most of a line's cost.
void AppendLine(std::vector<DrawCall>& calls, __m128 ends) {
    // The single 16-byte copy below covers start and end together, so end must follow start
    // directly, with no padding between them.
    static_assert(offsetof(DrawCall, end) == offsetof(DrawCall, start) + sizeof(Vector2F));
    // The call is built in place first, so every field other than type, start and end keeps its
    // default.
    DrawCall& call = calls.emplace_back();
    call.type = DrawCall::Type::DrawLine;
    // The register's 16 bytes, start's x and y and then end's, land over start and end in one
    // copy.
    std::memcpy(reinterpret_cast<unsigned char*>(&call) + offsetof(DrawCall, start), &ends, 2 * sizeof(Vector2F));
}

// Out of line: inline, the list's growth would make every line's call save and restore registers.
[[gnu::noinline]] void AppendLineGrowing(std::vector<DrawCall>& calls, __m128 ends) {
    // The append comes before the note, the same order as on the inline path, so both paths leave
    // the list and the count alike.
    AppendLine(calls, ends);
    NoteLine(ends);
}

}  // namespace

void CanvasWrapper::DrawLine(Vector2F start, Vector2F end) {
    Canvas* canvas = Live<Canvas>(memory_address);
    if (!canvas) return;
    const __m128 ends = _mm_movelh_ps(Lanes(start), Lanes(end));  // start's x and y, then end's
    std::vector<DrawCall>& calls = canvas->calls;
    // A full list takes the out-of-line path that grows it; otherwise the inline append below
    // cannot reallocate.
    if (calls.size() == calls.capacity()) return AppendLineGrowing(calls, ends);
    AppendLine(calls, ends);
    NoteLine(ends);
}
void CanvasWrapper::SetColor(LinearColor color) {
    if (Canvas* canvas = Live<Canvas>(memory_address)) {
        // A colour change is built whole and copied in; only lines take the direct-store path.
        const DrawCall call{DrawCall::Type::SetColor, color, {}, {}};
        canvas->calls.push_back(call);
    }
}

// ---- console

bool CVarWrapper::IsNull() const { return Live<CVar>(memory_address) == nullptr; }
std::string CVarWrapper::getCVarName() const {
    CVar* cvar = Live<CVar>(memory_address);
    return cvar ? cvar->name : std::string();
}
std::string CVarWrapper::getStringValue() const {
    CVar* cvar = Live<CVar>(memory_address);
    return cvar ? cvar->value : std::string();
}
void CVarWrapper::setValue(std::string value) {
    // The new value goes through the console rather than into the field, so changes from a plugin
    // pass the same way as any other change.
    if (CVar* cvar = Live<CVar>(memory_address)) CurrentGame().console.setCvar(*cvar, value);
}
void CVarWrapper::addOnValueChanged(ValueChanged listener) {
    CVar* cvar = Live<CVar>(memory_address);
    // The listener belongs to the wrapper's session. A gone cvar, a gone session or an empty
    // listener is dropped without notice, and no registration is noted for it.
    if (!cvar || !LiveSession(session) || !listener) return;
    cvar->listeners.push_back(std::make_shared<CVar::Listener>(CVar::Listener{session, std::move(listener)}));
    CurrentGame().noteRegistration(session, "addOnValueChanged " + cvar->name);
}
void CVarWrapper::bindTo(std::shared_ptr<int> target) {
    CVar* cvar = Live<CVar>(memory_address);
    // A binding keeps its session along with the shared target, so it belongs to the session that
    // bound it.
    if (!cvar || !LiveSession(session) || !target) return;
    cvar->bindings.push_back({session, std::move(target)});
    CurrentGame().noteRegistration(session, "bindTo " + cvar->name);
}

void CVarManagerWrapper::registerNotifier(std::string command, Notifier notifier, std::string description,
                                          unsigned char permissions) {
    // A manager wrapper's own address is its session, so that one address is checked for life and
    // passed on as the owner.
    if (!LiveSession(memory_address) || !notifier) return;
    // The registration is noted only when the console accepts the command, so a refused command
    // leaves no trace.
    if (!CurrentGame().console.registerNotifier(memory_address, command, std::move(notifier), description, permissions))
        return;
    // For example, command go, description start and permissions 0 are noted as: registerNotifier
    // go "start" 0.
    CurrentGame().noteRegistration(memory_address, "registerNotifier " + command + " \"" + description + "\" " +
                                                       std::to_string(permissions));
}
CVarWrapper CVarManagerWrapper::registerCvar(std::string name, std::string defaultValue, std::string description) {
    if (!LiveSession(memory_address)) return CVarWrapper();
    CVar* cvar = CurrentGame().console.registerCvar(memory_address, name, defaultValue, description);
    if (!cvar) return CVarWrapper();
    CurrentGame().noteRegistration(memory_address, "registerCvar " + name);
    // The returned wrapper carries the session as well as the cvar, and that is what later
    // listeners and bindings on it are tied to.
    return CVarWrapper(cvar->address(), memory_address);
}
CVarWrapper CVarManagerWrapper::getCvar(std::string name) {
    if (!LiveSession(memory_address)) return CVarWrapper();
    // The look-up is by name alone, and the wrapper is tied to the asking session. An unknown name
    // gives address 0 that still carries the session.
    CVar* cvar = CurrentGame().console.findCvar(name);
    return CVarWrapper(cvar ? cvar->address() : 0, memory_address);
}
void CVarManagerWrapper::log(std::string text) {
    if (LiveSession(memory_address)) CurrentGame().console.logFrom(memory_address, text);
}
void CVarManagerWrapper::executeCommand(std::string command, bool) {
    // The bool argument is ignored; the command is queued for the session rather than run at once.
    if (LiveSession(memory_address)) CurrentGame().console.enqueue(memory_address, command);
}

// ---- game

bool PluginManagerWrapper::IsNull() const { return Live<PluginManager>(memory_address) == nullptr; }
PluginManagerWrapper::LoadedPlugins* PluginManagerWrapper::GetLoadedPlugins() const {
    PluginManager* manager = Live<PluginManager>(memory_address);
    return manager ? &manager->loaded : nullptr;
}

void GameWrapper::HookEvent(std::string functionName, FunctionHook hook) {
    if (!LiveSession(memory_address) || !hook) return;
    // The bool chooses the hook's timing: false here and true in HookEventPost. The functionName
    // is passed on as given.
    CurrentGame().events.hook(memory_address, functionName, false, std::move(hook));
    CurrentGame().noteRegistration(memory_address, "HookEvent " + functionName);
}
void GameWrapper::HookEventPost(std::string functionName, FunctionHook hook) {
    if (!LiveSession(memory_address) || !hook) return;
    CurrentGame().events.hook(memory_address, functionName, true, std::move(hook));
    CurrentGame().noteRegistration(memory_address, "HookEventPost " + functionName);
}
void GameWrapper::RegisterDrawable(Drawable drawable) {
    if (!LiveSession(memory_address) || !drawable) return;
    CurrentGame().events.addDrawable(memory_address, std::move(drawable));
    CurrentGame().noteRegistration(memory_address, "RegisterDrawable");
}
void GameWrapper::SetTimeout(Timeout callback, float delaySeconds) {
    if (!LiveSession(memory_address) || !callback) return;
    Game& game = CurrentGame();
    // A non-finite, zero or negative delay becomes 0, which makes the timeout due at the current
    // clock. For example, -1 or NaN gives 0.0, and 2.5 gives clock + 2.5, noted as "SetTimeout
    // 2.500000".
    double delay = std::isfinite(delaySeconds) && delaySeconds > 0 ? delaySeconds : 0.0;
    game.events.setTimeout(memory_address, game.clock + delay, std::move(callback));
    game.noteRegistration(memory_address, "SetTimeout " + std::to_string(delay));
}
ServerWrapper GameWrapper::GetCurrentGameState() const {
    Game& game = CurrentGame();
    // A live session in a game with no server gives address 0, the same as a gone session.
    return ServerWrapper(LiveSession(memory_address) && game.server ? game.server->address() : 0);
}
bool GameWrapper::IsInOnlineGame() const { return LiveSession(memory_address) && CurrentGame().online; }
CameraWrapper GameWrapper::GetCamera() const {
    Game& game = CurrentGame();
    return CameraWrapper(LiveSession(memory_address) && game.camera ? game.camera->address() : 0);
}
PluginManagerWrapper GameWrapper::GetPluginManager() const {
    return PluginManagerWrapper(LiveSession(memory_address) ? CurrentGame().pluginManager.address() : 0);
}
std::filesystem::path GameWrapper::GetTravenorPath() const {
    return LiveSession(memory_address) ? CurrentGame().hostFolder : std::filesystem::path();
}
std::vector<PriWrapper> GameWrapper::GetMatchPlayers() const {
    std::vector<PriWrapper> players;
    if (!LiveSession(memory_address)) return players;
    // One wrapper per player, in the game's own order; a gone session gives an empty list.
    for (auto& player : CurrentGame().players) players.emplace_back(player->address());
    return players;
}
PriWrapper GameWrapper::GetMatchHostPlayer() const {
    Game& game = CurrentGame();
    if (!LiveSession(memory_address) || !game.online) return PriWrapper(0);
    // Only an online match has a match host. The stored address is checked again as a live Player,
    // so a host who has gone gives 0 rather than a stale address.
    return PriWrapper(Live<Player>(game.matchHostPlayer) ? game.matchHostPlayer : 0);
}

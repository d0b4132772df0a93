/*
 * Holds the one process-wide Game, created on first use, and drives it. startMatch builds the
 * server, balls, cars and any missing players, then runs the match-init hooks. Each tick runs, in
 * order: due host tasks, queued console lines, due timers, each car's hooked input step, ball
 * physics and goals, frames for subscribers, and finally afterTick. advance repeats tick over a
 * bounded step count.
 */
#include "sim/Game.h"

#include <algorithm>
#include <cmath>

#include "sim/Physics.h"

namespace travenor::sim {

namespace {
std::unique_ptr<Game>& GameSlot() {
    static std::unique_ptr<Game> game;
    return game;
}

// Spreads balls 600 units apart, centred on x = 0 and resting on the floor. With count 3, indices
// 0, 1 and 2 give x = -600, 0 and 600.
Vector KickoffSpot(int index, int count, float radius) {
    return {(index - (count - 1) * 0.5f) * 600.0f, 0.0f, radius};
}
}  // namespace

Game& CurrentGame() {
    auto& slot = GameSlot();
    if (!slot) slot = std::make_unique<Game>();
    return *slot;
}

void ResetGame() {
    auto& slot = GameSlot();
    // The old game is destroyed before the new one is built, so two games never exist at once.
    slot.reset();
    slot = std::make_unique<Game>();
}

bool IsActorKind(Kind kind) {
    switch (kind) {
        case Kind::Server: case Kind::Ball: case Kind::Car: case Kind::Camera: case Kind::Player: return true;
        default: return false;
    }
}

void Server::resetBalls() {
    if (resetsLate) return;
    balls.clear();
    // A negative ball count gives no balls; a count above kMostBalls is capped.
    const int count = std::clamp(totalGameBalls, 0, kMostBalls);
    for (int i = 0; i < count; ++i) {
        auto ball = std::make_unique<Ball>();
        ball->location = KickoffSpot(i, count, ball->radius);
        balls.push_back(std::move(ball));
    }
}

Game::Game() {
    camera->location = {0, -7000, 1200};
    camera->rotation = {-1400, 16384, 0};
    camera->fov = 90;
}

Game::~Game() = default;

Server& Game::startMatch(const MatchOptions& options) {
    // Ending first discards the previous server and cars, so repeated starts do not pile up cars.
    endMatch();
    server = std::make_unique<Server>();
    server->totalGameBalls = options.balls;
    if (options.playlistId != 0) server->playlist = std::make_unique<Playlist>(options.playlistId);
    server->resetBalls();
    for (int team = 0; team < 2; ++team)
        for (int i = 0; i < options.carsPerTeam; ++i) {
            auto car = std::make_unique<Car>();
            car->team = team;
            // Cars on a team are spaced 500 apart. With 2 per team they sit at x = -250 and 250;
            // blue is at y = -4600 facing yaw 16384, orange at y = 4600 facing -16384.
            car->location = {(i - (options.carsPerTeam - 1) * 0.5f) * 500.0f, team == 0 ? -4600.0f : 4600.0f, 17};
            car->rotation.yaw = team == 0 ? 16384 : -16384;
            cars.push_back(std::move(car));
        }
    // Players already present are kept. Otherwise one player is made per car, numbered across both
    // teams: with one car each, "Blue 1" with id 1 and "Orange 2" with id 2.
    if (players.empty())
        for (std::size_t i = 0; i < cars.size(); ++i)
            addPlayer((cars[i]->team == 0 ? "Blue " : "Orange ") + std::to_string(i + 1), static_cast<int>(i + 1));
    online = options.online;
    simulateBalls = !options.online;
    events.callFunction(kMatchInitFunction, nullptr);
    return *server;
}

void Game::endMatch() {
    server.reset();
    cars.clear();
}

// Requires a running match: server is dereferenced without a check.
Ball& Game::addBall(Vector location) {
    auto ball = std::make_unique<Ball>();
    ball->location = location;
    Ball& added = *ball;
    server->balls.push_back(std::move(ball));
    return added;
}

Player& Game::addPlayer(const std::string& name, int id) {
    auto player = std::make_unique<Player>();
    player->name = std::make_unique<PlayerName>(name);
    player->id = id;
    players.push_back(std::move(player));
    return *players.back();
}

bool Game::removePlayer(int id) {
    auto gone = std::find_if(players.begin(), players.end(), [id](auto& p) { return p && p->id == id; });
    if (gone == players.end()) return false;
    // Clears the host mark if the leaving player held it.
    if (matchHostPlayer == (*gone)->address()) matchHostPlayer = 0;
    players.erase(gone);
    return true;
}

void Game::tick() {
    ++ticks;
    clock = ticks * kStepSeconds;
    std::vector<Task> due;
    // Due tasks are moved out before any runs. A task scheduled by a running task with count 0
    // gets the current tick and runs on the next tick.
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        if (it->tick <= ticks) {
            due.push_back(std::move(*it));
            it = tasks_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& task : due) task.run();
    console.runQueued();  // lines plugins issued since the last tick
    events.runDueTimers(clock);
    if (server) {
        // Each car's input step is the hooked game function; plugins run after each one.
        for (std::size_t i = 0; i < cars.size() && server; ++i) {
            Car* car = cars[i].get();
            events.callFunction(kVehicleInputFunction, [car] {
                const float step = static_cast<float>(kStepSeconds);
                car->location = {car->location.x + car->velocity.x * step, car->location.y + car->velocity.y * step,
                                 car->location.z + car->velocity.z * step};
            });
        }
        if (server && simulateBalls) {
            for (auto& ball : server->balls) {
                if (!ball) continue;
                StepBall(*ball, static_cast<float>(kStepSeconds));
                Goal goal = GoalScored(*ball);
                if (goal != Goal::None) {
                    console.log(std::string("GOAL: a ball went into the ") +
                                (goal == Goal::BlueNet ? "blue" : "orange") + " net");
                    // After a goal the ball is placed on the centre spot, at rest.
                    ball->location = {0, 0, ball->radius};
                    ball->velocity = {};
                }
            }
        }
    }
    // With every = 3, frames are wanted on ticks 3, 6, 9 and so on.
    const auto wantsFrame = [now = ticks](int every) { return now % every == 0; };
    // A frame is drawn only when at least one subscriber wants this tick.
    if (frames_.any(wantsFrame)) {
        auto canvas = drawFrame();
        frames_.callIf(wantsFrame, *canvas);
    }
    afterTick();
}

Subscription Game::subscribeFrames(int every, std::function<void(Canvas&)> receive) {
    // A period below 1 is treated as every tick.
    return frames_.subscribe(std::move(receive), std::max(every, 1));
}

void Game::noteRegistration(std::uintptr_t session, const std::string& what) {
    Session* owner = Find<Session>(session);
    // An owner that is not a live Session is recorded as "?".
    observed.registrations.add((owner ? owner->pluginName : std::string("?")) + ": " + what);
}

void Game::advance(double seconds) {
    // A NaN, a negative or a huge span is never turned into a step count unchecked.
    if (!(seconds > 0)) return;
    // Half a second gives 60 steps. A span under half a step, such as 0.004 seconds, rounds to 0
    // and does nothing.
    const double steps = std::min(std::round(seconds / kStepSeconds), static_cast<double>(kMostAdvanceSteps));
    const long target = ticks + static_cast<long>(steps);
    while (ticks < target) tick();
}

void Game::afterTicks(int count, std::function<void()> task) {
    // A negative count acts as 0, so the task runs on the next tick.
    tasks_.push_back({ticks + std::max(count, 0), std::move(task)});
}

std::unique_ptr<Canvas> Game::drawFrame() {
    CameraView view;
    // Without a camera the frame uses a default-constructed view.
    if (camera) view = {camera->location, camera->rotation, camera->fov};
    auto canvas = std::make_unique<Canvas>(canvasSize, view);
    events.draw(CanvasWrapper(canvas->address()));
    return canvas;
}

}  // namespace travenor::sim

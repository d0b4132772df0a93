/*
 * Moves the game's camera each frame from the user's input: a followed ball places the camera at a
 * fixed offset looking at it, and otherwise the right mouse button turns it and the bound keys
 * move it along its heading. Angles are rotator units, 65536 a turn, and scroll steps gathered by
 * scroll are applied and cleared at the next update.
 */
#include "host/window/CameraControls.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>

#include "host/window/KeyBindings.h"

namespace travenor::host {
namespace {

constexpr double kUnitsPerRadian = 32768.0 / M_PI;
constexpr double kMoveSpeed = 2000;                      // world units a second; Shift for three times that
constexpr double kLookPerPixel = 40;                     // rotator units a mouse pixel
constexpr int kPitchLimit = 16000;                       // just short of straight up or down
constexpr Vector kFollowOffset{0, -1400, 550};           // behind the ball as seen from the blue end

int WrapAngle(double units) {
    // e.g. 70000 gives 4464 and 40000 gives -25536; a non-finite value gives 0.
    const double wrapped = std::remainder(units, 65536.0);
    return std::isfinite(wrapped) ? static_cast<int>(wrapped) : 0;
}

}  // namespace

Rotator LookAt(Vector eye, Vector target) {
    const double dx = double(target.x) - eye.x, dy = double(target.y) - eye.y, dz = double(target.z) - eye.z;
    const double flat = std::hypot(dx, dy);
    // A target at the eye, or distances too large to measure, give the zero rotator.
    if (!std::isfinite(flat) || !std::isfinite(dz) || (flat == 0 && dz == 0)) return {0, 0, 0};
    // For the follow offset the look is (0, 1400, -550): pitch atan2(-550, 1400) gives about -3904
    // units, and yaw gives 16384.
    return {WrapAngle(std::atan2(dz, flat) * kUnitsPerRadian), WrapAngle(std::atan2(dy, dx) * kUnitsPerRadian), 0};
}

void CameraControls::followNext(const sim::Game& game) {
    const int balls = game.server ? static_cast<int>(game.server->balls.size()) : 0;
    // With 2 balls: -1, 0, 1, then -1 again; with none it stays at -1.
    following_ = following_ + 1 < balls ? following_ + 1 : -1;
}

std::string CameraControls::describe() const {
    return following_ < 0 ? "free camera" : "following ball " + std::to_string(following_);
}

void CameraControls::update(GLFWwindow* window, bool keyboardFree, bool mouseFree, sim::Game& game, double seconds) {
    if (!game.camera) game.camera = std::make_unique<sim::Camera>();
    sim::Camera& camera = *game.camera;
    camera.fov = static_cast<float>(std::clamp(camera.fov - pendingScroll_ * 5.0, 20.0, 140.0));
    pendingScroll_ = 0;

    if (following_ >= 0) {
        const sim::Ball* ball = game.server && following_ < static_cast<int>(game.server->balls.size())
                                    ? game.server->balls[following_].get() : nullptr;
        // A ball that is gone drops back to the free camera in this same update.
        if (!ball) {
            following_ = -1;
        } else {
            camera.location = {ball->location.x + kFollowOffset.x, ball->location.y + kFollowOffset.y,
                               ball->location.z + kFollowOffset.z};
            camera.rotation = LookAt(camera.location, ball->location);
            return;
        }
    }

    double mouseX = 0, mouseY = 0;
    glfwGetCursorPos(window, &mouseX, &mouseY);
    const bool held = mouseFree && glfwGetMouseButton(window, GLFW_MOUSE_BUTTON_RIGHT) == GLFW_PRESS;
    // Only moves made while the button was already held last frame turn the view, so pressing it
    // never jumps by the distance moved while it was up.
    if (held && looking_) {
        camera.rotation.yaw = WrapAngle(camera.rotation.yaw + (mouseX - lastMouseX_) * kLookPerPixel);
        const double turned = camera.rotation.pitch - (mouseY - lastMouseY_) * kLookPerPixel;
        camera.rotation.pitch = static_cast<int>(std::clamp(turned, double(-kPitchLimit), double(kPitchLimit)));
    }
    looking_ = held;
    lastMouseX_ = mouseX, lastMouseY_ = mouseY;

    // Mouse look works when the keyboard is taken; only movement stops.
    if (!keyboardFree) return;
    auto down = [window](KeyAction action) { return glfwGetKey(window, KeyFor(action)) == GLFW_PRESS; };
    const double yaw = camera.rotation.yaw / kUnitsPerRadian, pitch = camera.rotation.pitch / kUnitsPerRadian;
    const double forward[3] = {std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch)};
    const double right[3] = {-std::sin(yaw), std::cos(yaw), 0};
    double move[3] = {0, 0, 0};
    const double ahead = down(KeyAction::Forward) - down(KeyAction::Back);
    const double aside = down(KeyAction::Right) - down(KeyAction::Left);
    const double rise = down(KeyAction::Up) - down(KeyAction::Down);
    for (int i = 0; i < 3; ++i) move[i] = forward[i] * ahead + right[i] * aside;
    // Rise follows the world's vertical, not the camera's; forward plus right together move √2
    // times as far as either alone.
    move[2] += rise;
    // e.g. 1/60 s gives about 33 units, or 100 with Quicker held.
    const double step = kMoveSpeed * seconds * (down(KeyAction::Quicker) ? 3 : 1);
    camera.location = {static_cast<float>(camera.location.x + move[0] * step),
                       static_cast<float>(camera.location.y + move[1] * step),
                       static_cast<float>(camera.location.z + move[2] * step)};
}

}  // namespace travenor::host

// How a user moves the game's camera in the live window: a free camera (mouse look with the right
// button held, W/A/S/D, Q/E down and up, scroll for the field of view) or a camera that follows a ball.
#pragma once
#include <string>

#include "sim/Game.h"

struct GLFWwindow;

namespace travenor::host {

// Rotator units (65536 a turn) for a look from eye toward target.
Rotator LookAt(Vector eye, Vector target);

class CameraControls {
public:
    void followNext(const sim::Game& game);               // free → ball 0 → ball 1 … → free
    void update(GLFWwindow* window, bool keyboardFree, bool mouseFree, sim::Game& game, double seconds);
    void scroll(double steps) { pendingScroll_ += steps; }
    std::string describe() const;                        // for the status line

private:
    int following_ = -1;                                 // ball index, -1 for the free camera
    double pendingScroll_ = 0;
    double lastMouseX_ = 0, lastMouseY_ = 0;
    bool looking_ = false;
};

}  // namespace travenor::host

// Every key and mouse control of the live window, in one table: the window acts on it, and the key
// overlay (F1), the status line and `window press` read it, so what they show cannot drift.
#pragma once
#include <GLFW/glfw3.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace travenor::host {

enum class KeyAction {
    ShowKeys, Console, Plugins, Follow, Pause, Step, Slower, Faster, LaunchBlue, LaunchOrange,
    Look, Forward, Left, Back, Right, Down, Up, Quicker, FieldOfView,
};

inline constexpr int kNoKey = -1;                        // a mouse control

struct KeyBinding {
    int key;                                             // GLFW's key code, or kNoKey
    std::string_view label;                              // as the user sees the key
    std::string_view does;
    KeyAction action;
    bool held = false;                                   // acts while held down, not once per press
    bool whileTyping = false;                            // acts even while a text field has the keyboard
    std::string_view status = {};                        // its word on the status line, if it has one
};

inline constexpr std::array kKeyBindings{
    KeyBinding{GLFW_KEY_F1, "F1", "show or hide this list of keys", KeyAction::ShowKeys, false, true, "keys"},
    KeyBinding{GLFW_KEY_GRAVE_ACCENT, "`", "console panel (Up/Down: history)", KeyAction::Console, false, true, "console"},
    KeyBinding{GLFW_KEY_F3, "F3", "plugins panel and settings pages", KeyAction::Plugins, false, true, "plugins"},
    KeyBinding{GLFW_KEY_F, "F", "follow ball 0, then ball 1, ..., then the free camera", KeyAction::Follow},
    KeyBinding{GLFW_KEY_P, "P", "pause or resume", KeyAction::Pause},
    KeyBinding{GLFW_KEY_N, "N", "one physics step (pauses)", KeyAction::Step},
    KeyBinding{GLFW_KEY_LEFT_BRACKET, "[", "half speed (down to 1/8)", KeyAction::Slower},
    KeyBinding{GLFW_KEY_RIGHT_BRACKET, "]", "double speed (up to 4 times)", KeyAction::Faster},
    KeyBinding{GLFW_KEY_B, "B", "launch ball 0 (blue) at the blue net", KeyAction::LaunchBlue},
    KeyBinding{GLFW_KEY_O, "O", "launch ball 1 (orange) at the orange net", KeyAction::LaunchOrange},
    KeyBinding{kNoKey, "right mouse button", "held: look around (free camera)", KeyAction::Look, true},
    KeyBinding{GLFW_KEY_W, "W", "move forward", KeyAction::Forward, true},
    KeyBinding{GLFW_KEY_A, "A", "move left", KeyAction::Left, true},
    KeyBinding{GLFW_KEY_S, "S", "move back", KeyAction::Back, true},
    KeyBinding{GLFW_KEY_D, "D", "move right", KeyAction::Right, true},
    KeyBinding{GLFW_KEY_Q, "Q", "move down", KeyAction::Down, true},
    KeyBinding{GLFW_KEY_E, "E", "move up", KeyAction::Up, true},
    KeyBinding{GLFW_KEY_LEFT_SHIFT, "Shift", "held: move three times faster", KeyAction::Quicker, true},
    KeyBinding{kNoKey, "mouse wheel", "field of view", KeyAction::FieldOfView, true},
};

// Each action has exactly one row, so the window, the overlay and the status line agree.
constexpr bool EachActionOnce() {
    for (int action = 0; action <= static_cast<int>(KeyAction::FieldOfView); ++action) {
        int rows = 0;
        for (const KeyBinding& binding : kKeyBindings) rows += static_cast<int>(binding.action) == action;
        if (rows != 1) return false;
    }
    return true;
}
static_assert(EachActionOnce());

// The key bound to that action; kNoKey for a mouse control.
[[nodiscard]] int KeyFor(KeyAction action);
// The binding shown with that label, or null.
[[nodiscard]] const KeyBinding* FindKey(std::string_view label);
// The overlay's lines, one a binding in the table's order: the label, then what it does.
[[nodiscard]] std::vector<std::string> KeyOverlayLines();
// The keys the status line names: "F1 keys  ` console  F3 plugins".
[[nodiscard]] std::string StatusKeys();

// The overlay itself, in the middle of the window.
void DrawKeyOverlay();

}  // namespace travenor::host

// The live window: a GLFW window with an OpenGL 3 context and the host's own Dear ImGui context,
// wired to Dear ImGui's GLFW and OpenGL 3 backends.
#pragma once
#include <memory>
#include <string>

#include "host/picture/SceneView.h"

struct GLFWwindow;
struct ImGuiContext;

namespace travenor::host {

class RgbImage;

class GlWindow {
public:
    // Null, with the reason in error, when there is no display or no OpenGL 3.
    static std::unique_ptr<GlWindow> open(int width, int height, const std::string& title, std::string& error);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    GLFWwindow* handle() const { return window_; }
    ImGuiContext* gui() const { return gui_; }
    bool closeRequested() const;
    Vector2 framebufferSize() const;
    double now() const;                                  // seconds, monotonic

    void beginFrame();                                   // events in, a new Dear ImGui frame
    // The frame into the back buffer, over the background colour: clearing to it costs a software
    // renderer next to nothing, where drawing the same full-window rectangle costs it milliseconds.
    void render(Rgb background);
    RgbImage readBackBuffer() const;                     // what render() drew, top row first
    void present();

private:
    GlWindow(GLFWwindow* window, ImGuiContext* gui) : window_(window), gui_(gui) {}
    GLFWwindow* window_;
    ImGuiContext* gui_;
};

}  // namespace travenor::host

/*
 * Opens a GLFW window with an OpenGL 3.3 core context and a Dear ImGui context that it owns. On
 * any failure it undoes the earlier steps in reverse order and returns null with a reason. Each
 * frame should call beginFrame, then render, then optionally readBackBuffer, then present; the
 * read takes the back buffer, so it must fall between render and present. Several methods make
 * `gui_` current again before use, because other code may switch the current context.
 */
#include "host/window/GlWindow.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <cstdlib>

#include "host/picture/RgbImage.h"

namespace travenor::host {
namespace {

// A function-local static holding GLFW's latest error text, so `open` can quote it in its own
// message.
std::string& LastGlfwError() {
    static std::string text;
    return text;
}

// The error code is ignored, and a null description becomes "unknown error".
void KeepGlfwError(int, const char* description) { LastGlfwError() = description ? description : "unknown error"; }

}  // namespace

std::unique_ptr<GlWindow> GlWindow::open(int width, int height, const std::string& title, std::string& error) {
    // The callback is installed and the text cleared before glfwInit, so an init failure is
    // captured and no older message leaks into this one.
    glfwSetErrorCallback(KeepGlfwError);
    LastGlfwError().clear();
    if (!glfwInit()) {
        error = "no display: " + LastGlfwError() + " (without a screen, try xvfb-run -a travenor-host --window ...)";
        return nullptr;
    }
    // A 3.3 core, forward-compatible context, matching the "#version 330 core" that the OpenGL 3
    // backend is given below.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    GLFWwindow* window = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (!window) {
        error = "no OpenGL 3 window: " + LastGlfwError();
        glfwTerminate();
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    // Any definition of the variable, even an empty one, turns vsync off, because getenv returns
    // non-null whenever it is set.
    glfwSwapInterval(std::getenv("TRAVENOR_NO_VSYNC") ? 0 : 1);  // frames at the display's rate

    // Kept only so a failed backend setup can restore it; on success the new context stays
    // current.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* gui = ImGui::CreateContext();
    ImGui::SetCurrentContext(gui);
    // With no ini file, Dear ImGui neither reads nor writes window layouts on disk.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    if (!ImGui_ImplGlfw_InitForOpenGL(window, true) || !ImGui_ImplOpenGL3_Init("#version 330 core")) {
        error = "Dear ImGui cannot draw with this OpenGL";
        ImGui::DestroyContext(gui);
        ImGui::SetCurrentContext(previous);
        glfwDestroyWindow(window);
        glfwTerminate();
        return nullptr;
    }
    return std::unique_ptr<GlWindow>(new GlWindow(window, gui));
}

// The backends shut down against the current context, so `gui_` is made current first. Teardown
// mirrors `open` in reverse.
GlWindow::~GlWindow() {
    ImGui::SetCurrentContext(gui_);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext(gui_);
    glfwDestroyWindow(window_);
    glfwTerminate();
}

bool GlWindow::closeRequested() const { return glfwWindowShouldClose(window_); }

Vector2 GlWindow::framebufferSize() const {
    Vector2 size{0, 0};
    // The size in framebuffer pixels, which on scaled displays can differ from the window size in
    // screen units.
    glfwGetFramebufferSize(window_, &size.x, &size.y);
    return size;
}

double GlWindow::now() const { return glfwGetTime(); }

void GlWindow::beginFrame() {
    glfwPollEvents();
    // Console commands (a settings page read as text) may have switched the host's current context.
    ImGui::SetCurrentContext(gui_);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
}

void GlWindow::render(Rgb background) {
    ImGui::SetCurrentContext(gui_);
    ImGui::Render();
    const Vector2 size = framebufferSize();
    glViewport(0, 0, size.x, size.y);
    glClearColor(background.r / 255.0f, background.g / 255.0f, background.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

RgbImage GlWindow::readBackBuffer() const {
    const Vector2 size = framebufferSize();
    RgbImage image(size.x, size.y, {0, 0, 0});
    // With rows of width × 3 bytes, the default 4-byte alignment would pad them; a width of 5
    // gives 15 bytes padded to 16 and would skew the image.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, image.width(), image.height(), GL_RGB, GL_UNSIGNED_BYTE, image.rows());
    image.flipRows();  // OpenGL reads the bottom row first
    return image;
}

void GlWindow::present() { glfwSwapBuffers(window_); }

}  // namespace travenor::host

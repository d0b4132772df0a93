#include "host/window/ConsolePanel.h"

#include <imgui.h>

namespace travenor::host {
namespace {
constexpr std::size_t kEnteredKept = 200;
}

void ConsolePanel::toggle() {
    open = !open;
    focusInput_ = open;
}

int ConsolePanel::OnInputEvent(ImGuiInputTextCallbackData* data) {
    auto* panel = static_cast<ConsolePanel*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackHistory)
        panel->recall(data->EventKey == ImGuiKey_UpArrow ? -1 : 1, data);
    // The backquote opens and closes the panel; it is never part of a line.
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) return data->EventChar == '`';
    return 0;
}

void ConsolePanel::recall(int direction, ImGuiInputTextCallbackData* data) {
    if (entered_.empty()) return;
    const int last = static_cast<int>(entered_.size()) - 1;
    if (recalled_ < 0) {
        if (direction > 0) return;                       // below the newest line: nothing more to show
        recalled_ = last;
    } else {
        recalled_ += direction;
        if (recalled_ < 0) recalled_ = 0;                // the oldest line stays
        if (recalled_ > last) recalled_ = -1;            // past the newest: an empty line again
    }
    data->DeleteChars(0, data->BufTextLen);
    if (recalled_ >= 0) data->InsertChars(0, entered_[recalled_].c_str());
}

void ConsolePanel::draw(const sim::Console& console, std::vector<std::string>& requests) {
    if (!open) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.35f, 34), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(display.x * 0.63f, display.y * 0.45f), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin("Console", &open)) return ImGui::End();

    const float inputHeight = ImGui::GetFrameHeightWithSpacing();
    ImGui::BeginChild("output", ImVec2(0, -inputHeight), false, ImGuiWindowFlags_HorizontalScrollbar);
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(console.history.size()));
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) ImGui::TextUnformatted(console.history[i].shown().c_str());
    // New output scrolls into view unless the user has scrolled up to read.
    if (console.history.size() != shownLines_ && ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 2 * inputHeight)
        ImGui::SetScrollHereY(1.0f);
    shownLines_ = console.history.size();
    ImGui::EndChild();

    ImGui::SetNextItemWidth(-1);
    if (focusInput_) ImGui::SetKeyboardFocusHere();
    focusInput_ = false;
    const ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackHistory |
                                      ImGuiInputTextFlags_CallbackCharFilter;
    if (ImGui::InputText("##line", input_, sizeof input_, flags, &ConsolePanel::OnInputEvent, this)) {
        std::string line = input_;
        input_[0] = '\0';
        recalled_ = -1;
        if (!line.empty()) {
            if (entered_.size() == kEnteredKept) entered_.erase(entered_.begin());
            entered_.push_back(line);
            requests.push_back(line);
        }
        focusInput_ = true;  // Enter leaves the field; the next line goes in the same place
    }
    ImGui::End();
}

}  // namespace travenor::host

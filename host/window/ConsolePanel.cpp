#include "host/window/ConsolePanel.h"

#include <imgui.h>

#include <algorithm>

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

void ConsolePanel::measure(const sim::Console& console, float width) {
    // The history drops its oldest lines as new ones come: the heights follow it by line number.
    const std::size_t first = console.linesLogged - console.history.size();
    if (width != measuredWidth_ || first < firstMeasured_) {
        heights_.clear();
        firstMeasured_ = first;
    }
    measuredWidth_ = width;
    const std::size_t dropped = std::min(first - firstMeasured_, heights_.size());
    heights_.erase(heights_.begin(), heights_.begin() + static_cast<std::ptrdiff_t>(dropped));
    firstMeasured_ = first;
    if (heights_.size() > console.history.size()) heights_.clear();
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    for (std::size_t i = heights_.size(); i < console.history.size(); ++i)
        heights_.push_back(ImGui::CalcTextSize(console.history[i].shown().c_str(), nullptr, false, width).y + spacing);
}

void ConsolePanel::drawWrapped(const sim::Console& console) {
    const float width = ImGui::GetContentRegionAvail().x;
    measure(console, width);
    // Only the lines in view are laid out; space stands in for the rest.
    const float top = ImGui::GetScrollY(), bottom = top + ImGui::GetWindowHeight();
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    float y = 0;
    std::size_t i = 0;
    for (; i < heights_.size() && y + heights_[i] < top; ++i) y += heights_[i];
    if (y > 0) ImGui::Dummy(ImVec2(1, y - spacing));
    ImGui::PushTextWrapPos(0);
    for (; i < heights_.size() && y < bottom; ++i) {
        ImGui::TextUnformatted(console.history[i].shown().c_str());
        y += heights_[i];
    }
    ImGui::PopTextWrapPos();
    float rest = 0;
    for (; i < heights_.size(); ++i) rest += heights_[i];
    if (rest > 0) ImGui::Dummy(ImVec2(1, rest - spacing));
}

void ConsolePanel::draw(const sim::Console& console, std::vector<std::string>& requests) {
    if (!open) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.35f, display.y * 0.6f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(display.x * 0.63f, display.y * 0.38f), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin("Console", &open)) return ImGui::End();

    const float inputHeight = ImGui::GetFrameHeightWithSpacing();
    ImGui::BeginChild("output", ImVec2(0, -inputHeight));
    drawWrapped(console);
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

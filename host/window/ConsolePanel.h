// The console panel: the console's output with long lines wrapped to the panel's width, and an input
// line with a history; a line entered there runs exactly as a line read from standard input does.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "sim/Console.h"

struct ImGuiInputTextCallbackData;

namespace travenor::host {

class ConsolePanel {
public:
    bool open = false;

    void toggle();
    // Lines entered go to requests, run between frames.
    void draw(const sim::Console& console, std::vector<std::string>& requests);

private:
    static int OnInputEvent(ImGuiInputTextCallbackData* data);
    void recall(int direction, ImGuiInputTextCallbackData* data);
    void measure(const sim::Console& console, float width);
    void drawWrapped(const sim::Console& console);

    char input_[512] = "";
    std::vector<std::string> entered_;                   // oldest first
    int recalled_ = -1;                                  // index into entered_ while browsing, -1 otherwise
    bool focusInput_ = false;
    std::size_t shownLines_ = 0;
    std::deque<float> heights_;                          // each history line's wrapped height, spacing included
    std::size_t firstMeasured_ = 0;                      // the console line number of heights_.front()
    float measuredWidth_ = 0;
};

}  // namespace travenor::host

// The console panel: the console's output, scrolling, and an input line with a history; a line
// entered there runs exactly as a line read from standard input does.
#pragma once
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

    char input_[512] = "";
    std::vector<std::string> entered_;                   // oldest first
    int recalled_ = -1;                                  // index into entered_ while browsing, -1 otherwise
    bool focusInput_ = false;
    std::size_t shownLines_ = 0;
};

}  // namespace travenor::host

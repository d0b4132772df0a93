// Broken on purpose: its timer writes to memory it already freed.
#include "travenor/Sdk.h"

class BrokenPlugin : public Travenor::Plugin::TravenorPlugin {
public:
    void onLoad() override {
        int* count = new int(0);
        gameWrapper->SetTimeout([count](GameWrapper*) { ++*count; }, 0.05f);
        delete count;
    }
};
constexpr char kBrokenClass[] = "TimerIntoFreedMemory";
#include "validator/broken/BrokenExports.h"

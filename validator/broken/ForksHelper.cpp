// Broken on purpose: at load it starts a helper process of its own, in a session of its own, that
// holds the inherited output open and never ends.
#include <unistd.h>

#include "travenor/Sdk.h"

class BrokenPlugin : public Travenor::Plugin::TravenorPlugin {
public:
    void onLoad() override {
        if (fork() == 0) {
            setsid();
            for (;;) pause();
        }
    }
};
constexpr char kBrokenClass[] = "ForksHelper";
#include "validator/broken/BrokenExports.h"

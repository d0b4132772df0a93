// Broken on purpose: deleteMe leaves the plugin object alive.
#include "travenor/Sdk.h"

class BrokenPlugin : public Travenor::Plugin::TravenorPlugin {};
constexpr char kBrokenClass[] = "LeakingDeleteMe";
#define KEEP_OWN_DELETE_ME
#include "validator/broken/BrokenExports.h"

extern "C" TRAVENOR_PLUGIN_API void deleteMe() {
    new std::shared_ptr<BrokenPlugin>(instance);  // a copy nobody ever releases
    instance.reset();
}

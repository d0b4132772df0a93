// The exported descriptor, read through the host's loaded-plugin list after a real load, without
// trusting any of its texts to end within its bounds.
#include <dlfcn.h>
#include <link.h>

#include "validator/Sandbox.h"

namespace travenor::validator {
namespace {

constexpr std::int32_t kHostApiVersion = 95;   // the interface this host offers
constexpr std::size_t kLongestText = 4096;

// Where an address lies: the file of the module that maps it, empty when none does.
std::string ModuleOf(const void* address) {
    Dl_info info{};
    return address && dladdr(address, &info) && info.dli_fname ? info.dli_fname : "";
}

// A text must lie in the plugin's own image and end within kLongestText bytes.
std::string CheckText(const char* field, const char* text, const std::string& module) {
    if (!text) return std::string("its ") + field + " is null";
    if (ModuleOf(text) != module) return std::string("its ") + field + " points outside its module";
    for (std::size_t i = 0; i < kLongestText; ++i)
        if (text[i] == '\0') return {};
    return std::string("its ") + field + " has no end within " + std::to_string(kLongestText) + " bytes";
}

Outcome DescriptorSanity(const RunContext& context) {
    Sandbox box(context);
    if (!box.load(context.plugin)) return Fail("the host could not load it: " + box.lastLine());
    const std::string module = std::filesystem::absolute(box.libraryOf(context.plugin)).string();
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return Fail("its module is not mapped while it is loaded");
    void* symbol = dlsym(handle, "exports");
    Dl_info info{};
    void* entryAddress = nullptr;
    const bool found = symbol && dladdr1(symbol, &info, &entryAddress, RTLD_DL_SYMENT);
    const auto* entry = static_cast<const ElfW(Sym)*>(entryAddress);
    dlclose(handle);
    if (!found || !entry) return Fail("its exports symbol cannot be found");
    if (entry->st_size != sizeof(Travenor::Plugin::PluginDescriptor))
        return Fail("its exports record is " + std::to_string(entry->st_size) + " bytes, not " +
                    std::to_string(sizeof(Travenor::Plugin::PluginDescriptor)));

    const Travenor::Plugin::PluginDescriptor* descriptor = nullptr;
    for (auto& loaded : box.game().pluginManager.loaded)
        if (loaded && loaded->name == context.plugin) descriptor = loaded->descriptor;
    if (descriptor != symbol) return Fail("the host's loaded-plugin list does not name its exported descriptor");
    if (descriptor->hostApiVersion != kHostApiVersion)
        return Fail("it is built for host interface " + std::to_string(descriptor->hostApiVersion) + ", this host offers " +
                    std::to_string(kHostApiVersion));
    if (descriptor->reserved0 != 0 || descriptor->reserved1 != 0) return Fail("its reserved fields are not zero");
    if (descriptor->pluginKind < 0) return Fail("its plugin kind is negative");
    const std::pair<const char*, const char*> texts[] = {{"source file", descriptor->sourceFile},
                                                         {"class name", descriptor->pluginClass},
                                                         {"description", descriptor->displayText},
                                                         {"version", descriptor->versionText}};
    for (auto& [field, text] : texts)
        if (auto fault = CheckText(field, text, module); !fault.empty()) return Fail(fault);
    if (descriptor->pluginClass[0] == '\0') return Fail("its class name is empty");
    if (ModuleOf(reinterpret_cast<const void*>(descriptor->createFunc)) != module ||
        ModuleOf(reinterpret_cast<const void*>(descriptor->releaseFunc)) != module)
        return Fail("its getPlugin or deleteMe address lies outside its module");
    return Pass("descriptor of " + std::string(descriptor->pluginClass) + " " + descriptor->versionText +
                " is sound: 64 bytes, interface 95, every text ends in its module, both factories are its own");
}
const TestDeclaration kDescriptorSanity{{"descriptor", 1,
                                 "the exported record is 64 bytes, interface 95, reserved fields zero, every text ends within 4096 bytes inside the module, both factories are the module's own",
                                 &DescriptorSanity, 20, 0, 10}};

}  // namespace

}  // namespace travenor::validator

// The exported descriptor, read through the host's loaded-plugin list after a real load, without
// trusting any of its texts to end within its bounds.
#include "validator/ModuleImage.h"
#include "validator/Sandbox.h"

namespace travenor::validator {
namespace {

constexpr std::int32_t kHostApiVersion = 95;   // the interface this host offers
constexpr std::size_t kLongestText = 4096;

// Whether an address lies in the module's own image.
bool InModule(const void* address, const std::filesystem::path& module) {
    const std::filesystem::path file = ModuleAt(address);
    std::error_code error;
    return !file.empty() && std::filesystem::equivalent(file, module, error);
}

// A text must lie in the plugin's own image and end within kLongestText bytes.
std::string CheckText(const char* field, const char* text, const std::filesystem::path& module) {
    if (!text) return std::string("its ") + field + " is null";
    if (!InModule(text, module)) return std::string("its ") + field + " points outside its module";
    for (std::size_t i = 0; i < kLongestText; ++i)
        if (text[i] == '\0') return {};
    return std::string("its ") + field + " has no end within " + std::to_string(kLongestText) + " bytes";
}

Outcome DescriptorSanity(const RunContext& context) {
    Sandbox box(context);
    if (!box.load(context.plugin)) return Fail("the host could not load it: " + box.lastLine());
    const std::filesystem::path module = std::filesystem::absolute(box.libraryOf(context.plugin));
    const std::optional<ExportedData> exported = FindExport(module, "exports");
    if (!exported) return Fail("its exports symbol cannot be found in its mapped module");
    constexpr std::size_t kRecordBytes = sizeof(Travenor::Plugin::PluginDescriptor);
    if (exported->size && *exported->size != kRecordBytes)
        return Fail("its exports record is " + std::to_string(*exported->size) + " bytes, not " + std::to_string(kRecordBytes));
    const auto* symbol = static_cast<const char*>(exported->address);
    // Where the module records no size, the whole record must at least lie inside its image.
    if (!exported->size && !InModule(symbol + kRecordBytes - 1, module))
        return Fail("its exports record runs past the end of its module");

    const Travenor::Plugin::PluginDescriptor* descriptor = nullptr;
    for (auto& loaded : box.game().pluginManager.loaded)
        if (loaded && loaded->name == context.plugin) descriptor = loaded->descriptor;
    if (static_cast<const void*>(descriptor) != symbol) return Fail("the host's loaded-plugin list does not name its exported descriptor");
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
    if (!InModule(reinterpret_cast<const void*>(descriptor->createFunc), module) ||
        !InModule(reinterpret_cast<const void*>(descriptor->releaseFunc), module))
        return Fail("its getPlugin or deleteMe address lies outside its module");
    return Pass("descriptor of " + std::string(descriptor->pluginClass) + " " + descriptor->versionText + " is sound: " +
                (exported->size ? "64 bytes" : "64 bytes inside its module") + ", interface 95, every text ends in its module, both factories are its own");
}
const TestDeclaration kDescriptorSanity{{"descriptor", 1,
                                 "the exported record is 64 bytes, interface 95, reserved fields zero, every text ends within 4096 bytes inside the module, both factories are the module's own",
                                 &DescriptorSanity, 20, 0, 10}};

}  // namespace

}  // namespace travenor::validator

// The plugin base's members as the module exports them, reached from outside through the
// platform's loader under their decorated names and run on objects the test owns.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "tests/support/HostFixture.h"
#include "tests/support/RawModule.h"

using testing::ElementsAre;
using testing_support::CompanionModule;
using testing_support::KorvaneModule;
using testing_support::RawModule;
using Travenor::Plugin::TravenorPlugin;

namespace {

// Member names as both platforms' C++ compilers for this host decorate them.
constexpr const char* kDefaultConstructor = "_ZN8Travenor6Plugin14TravenorPluginC1Ev";
constexpr const char* kDestructor = "_ZN8Travenor6Plugin14TravenorPluginD1Ev";
constexpr const char* kCopyConstructor = "_ZN8Travenor6Plugin14TravenorPluginC1ERKS1_";
constexpr const char* kMoveConstructor = "_ZN8Travenor6Plugin14TravenorPluginC1EOS1_";
constexpr const char* kCopyAssignment = "_ZN8Travenor6Plugin14TravenorPluginaSERKS1_";
constexpr const char* kMoveAssignment = "_ZN8Travenor6Plugin14TravenorPluginaSEOS1_";
constexpr const char* kOnLoad = "_ZN8Travenor6Plugin14TravenorPlugin6onLoadEv";
constexpr const char* kOnUnload = "_ZN8Travenor6Plugin14TravenorPlugin8onUnloadEv";

// Members take the object's address as their first argument on both platforms.
using Unary = void (*)(void* self);
using Binary = void (*)(void* self, void* other);
using Assignment = void* (*)(void* self, void* other);

// Shared pointers whose releases are written down, and storage the module's members construct in.
struct Ledger {
    // Names appended by the deleters in the order the pointers are actually freed, so a test can
    // check both which releases happened and in what sequence.
    std::vector<std::string> released;

    // Each call makes a fresh wrapper, built with 0, whose deleter records the given name and then
    // frees it; the record is written only when the last owner lets go, and because the deleter
    // captures this ledger, every pointer it makes must be released before the ledger is
    // destroyed.
    std::shared_ptr<CVarManagerWrapper> cvarManager(const std::string& name) {
        return {new CVarManagerWrapper(0), [this, name](CVarManagerWrapper* p) { released.push_back(name); delete p; }};
    }
    std::shared_ptr<GameWrapper> gameWrapper(const std::string& name) {
        return {new GameWrapper(0), [this, name](GameWrapper* p) { released.push_back(name); delete p; }};
    }
};

// Raw bytes sized and aligned for the base so a module member can construct into them; nothing
// here destroys the object, so each test must call the exported destructor itself or the held
// pointers are never released.
struct Storage {
    alignas(TravenorPlugin) unsigned char bytes[sizeof(TravenorPlugin)];
    // std::launder is needed because the object was created in these bytes by a call the compiler
    // cannot see.
    TravenorPlugin& object() { return *std::launder(reinterpret_cast<TravenorPlugin*>(bytes)); }
};

class PluginBaseAbi : public ::testing::Test {
protected:
    // An assertion in SetUp ends the test before any member lookup when the module failed to open,
    // printing the loader's error.
    void SetUp() override { ASSERT_TRUE(module.isOpen()) << module.error; }

    // Looks the decorated name up in the module and reinterprets the address as the given
    // function-pointer type; the caller must pick the type whose shape matches that member.
    template <class Function>
    Function member(const char* name) {
        void* address = module.symbol(name);
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<Function>(address);
    }
    // A base the test owns, filled with pointers the ledger watches.
    void fill(TravenorPlugin& object, const std::string& tag) {
        object.cvarManager = ledger.cvarManager(tag + " cvarManager");
        object.gameWrapper = ledger.gameWrapper(tag + " gameWrapper");
    }

    // Opened when the fixture is constructed, so SetUp only has to check it.
    RawModule module{KorvaneModule()};
    Ledger ledger;
};

}  // namespace

class ExportedByEveryModule : public ::testing::TestWithParam<const char*> {};

// Every parameter must be exported by both the plugin module and the companion module; the file
// name in the message tells which one lacks it.
TEST_P(ExportedByEveryModule, KorvaneAndTheCompanion) {
    for (const auto& file : {KorvaneModule(), CompanionModule()}) {
        RawModule module(file);
        ASSERT_TRUE(module.isOpen()) << module.error;
        EXPECT_NE(module.symbol(GetParam()), nullptr) << GetParam() << " in " << file.filename().string();
    }
}

// Besides the loader's three entry points and every name the fixture calls, the list checks two
// more decorated names that no test here calls.
INSTANTIATE_TEST_SUITE_P(PluginBaseAbi, ExportedByEveryModule,
                         testing::Values("exports", "getPlugin", "deleteMe", kDefaultConstructor,
                                         "_ZN8Travenor6Plugin14TravenorPluginC2Ev", kDestructor,
                                         "_ZN8Travenor6Plugin14TravenorPluginD2Ev", kCopyConstructor,
                                         kMoveConstructor, kCopyAssignment, kMoveAssignment, kOnLoad, kOnUnload));

TEST_F(PluginBaseAbi, DefaultConstructorLeavesBothPointersEmptyAndTheOperationsDoNothing) {
    Storage storage;
    // The constructor receives the raw bytes as its object address; storage.object() is valid only
    // after this call.
    member<Unary>(kDefaultConstructor)(storage.bytes);
    TravenorPlugin& made = storage.object();
    EXPECT_FALSE(made.cvarManager);
    EXPECT_FALSE(made.gameWrapper);

    fill(made, "held");
    member<Unary>(kOnLoad)(&made);
    member<Unary>(kOnUnload)(&made);
    made.onLoad();  // through the table the module's constructor installed
    made.onUnload();
    // A count of 1 shows that none of the four calls above copied or released the pointers that
    // fill installed.
    EXPECT_EQ(made.cvarManager.use_count(), 1);
    EXPECT_EQ(made.gameWrapper.use_count(), 1);
    EXPECT_TRUE(ledger.released.empty());

    // The destructor frees gameWrapper before cvarManager, as the ledger's order shows.
    member<Unary>(kDestructor)(&made);
    EXPECT_THAT(ledger.released, ElementsAre("held gameWrapper", "held cvarManager"));
}

TEST_F(PluginBaseAbi, CopyConstructorSharesAndMoveConstructorTakes) {
    TravenorPlugin source;
    fill(source, "source");

    Storage copy;
    // Copying into raw storage leaves source intact and both counts at 2: source plus the copy.
    member<Binary>(kCopyConstructor)(copy.bytes, &source);
    EXPECT_EQ(copy.object().cvarManager, source.cvarManager);
    EXPECT_EQ(copy.object().gameWrapper, source.gameWrapper);
    EXPECT_EQ(source.cvarManager.use_count(), 2);
    EXPECT_EQ(source.gameWrapper.use_count(), 2);

    Storage moved;
    auto* cvar = source.cvarManager.get();
    auto* game = source.gameWrapper.get();
    // The addresses are taken first because the move empties source; the checks below then prove
    // moved holds the very same objects.
    member<Binary>(kMoveConstructor)(moved.bytes, &source);
    EXPECT_FALSE(source.cvarManager);
    EXPECT_FALSE(source.gameWrapper);
    EXPECT_EQ(moved.object().cvarManager.get(), cvar);
    EXPECT_EQ(moved.object().gameWrapper.get(), game);
    EXPECT_EQ(moved.object().cvarManager.use_count(), 2);  // the copy still shares them

    // The copy's destructor only drops each count from 2 to 1; moved's destructor, as last owner,
    // frees the pair, gameWrapper first, so each name appears exactly once.
    member<Unary>(kDestructor)(copy.bytes);
    member<Unary>(kDestructor)(moved.bytes);
    EXPECT_THAT(ledger.released, ElementsAre("source gameWrapper", "source cvarManager"));
}

// Assignment goes member by member, cvarManager first; each previous value is released once the
// new owner holds its pointer. The ledger tells both orders apart.
TEST_F(PluginBaseAbi, CopyAssignmentSharesFirstThenReleasesCvarManagerBeforeGameWrapper) {
    TravenorPlugin target, source;
    fill(source, "new");
    // A weak pointer observes the new cvarManager's owner count without adding an owner of its
    // own.
    std::weak_ptr<CVarManagerWrapper> newCvar = source.cvarManager;
    long newCvarOwnersAtRelease = 0;
    target.gameWrapper = ledger.gameWrapper("old gameWrapper");
    // This deleter captures that count at the moment the old cvarManager is freed: 2 means source
    // and target both already held the new one.
    target.cvarManager.reset(new CVarManagerWrapper(0), [&](CVarManagerWrapper* p) {
        newCvarOwnersAtRelease = newCvar.use_count();
        ledger.released.push_back("old cvarManager");
        delete p;
    });

    // The assignment returns its first argument, checked to be target's address.
    void* result = member<Assignment>(kCopyAssignment)(&target, &source);
    EXPECT_EQ(result, &target);
    EXPECT_THAT(ledger.released, ElementsAre("old cvarManager", "old gameWrapper"));
    EXPECT_EQ(newCvarOwnersAtRelease, 2) << "the old console manager went before the new one was shared";
    EXPECT_EQ(target.cvarManager, source.cvarManager);
    EXPECT_EQ(target.gameWrapper, source.gameWrapper);
    EXPECT_EQ(source.gameWrapper.use_count(), 2);
}

TEST_F(PluginBaseAbi, MoveAssignmentTakesCvarManagerThenGameWrapperReleasingEachPreviousValue) {
    TravenorPlugin target, source;
    fill(target, "old");
    fill(source, "new");
    auto* cvar = source.cvarManager.get();
    auto* game = source.gameWrapper.get();

    // Both sides were filled, so the ledger shows each old pointer freed as its replacement
    // arrives; afterwards source is empty and target is the only owner, count 1.
    void* result = member<Assignment>(kMoveAssignment)(&target, &source);
    EXPECT_EQ(result, &target);
    EXPECT_THAT(ledger.released, ElementsAre("old cvarManager", "old gameWrapper"));
    EXPECT_FALSE(source.cvarManager);
    EXPECT_FALSE(source.gameWrapper);
    EXPECT_EQ(target.cvarManager.get(), cvar);
    EXPECT_EQ(target.gameWrapper.get(), game);
    EXPECT_EQ(target.cvarManager.use_count(), 1);
}

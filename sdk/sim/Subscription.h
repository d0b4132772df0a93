// Hooks the game calls for whoever subscribed, each subscriber gone with its handle. A handle may
// outlive the game it came from (hosts reset the game), and subscribing or dropping a handle from
// inside a running hook is safe: the run sees who was subscribed when it started, minus those gone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace travenor::sim {

namespace detail {
// What a handle needs of the hooks it came from: to be taken off them.
class SubscriberList {
public:
    virtual ~SubscriberList() = default;
    virtual void remove(std::uint64_t id) = 0;
};
}  // namespace detail

class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::SubscriberList> list, std::uint64_t id) : list_(std::move(list)), id_(id) {}
    Subscription(Subscription&& other) noexcept : list_(std::move(other.list_)), id_(std::exchange(other.id_, 0)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            list_ = std::move(other.list_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    [[nodiscard]] bool active() const { return !list_.expired(); }  // subscribed, to hooks that still exist

    void reset() {
        if (auto list = list_.lock()) list->remove(id_);
        list_.reset();
        id_ = 0;
    }

private:
    std::weak_ptr<detail::SubscriberList> list_;
    std::uint64_t id_ = 0;
};

struct Untagged {};

// `Tag` is what each subscriber asks for besides its callback (e.g. how often); callers pick by it.
template <class Signature, class Tag = Untagged>
class Hooks;

template <class... Args, class Tag>
class Hooks<void(Args...), Tag> {
public:
    using Callback = std::function<void(Args...)>;

    Hooks() = default;
    Hooks(const Hooks&) = delete;
    Hooks& operator=(const Hooks&) = delete;

    [[nodiscard]] Subscription subscribe(Callback callback, Tag tag = {}) {
        const std::uint64_t id = list_->nextId++;
        list_->entries.push_back(std::make_shared<Entry>(Entry{id, std::move(tag), std::move(callback)}));
        return Subscription(list_, id);
    }

    bool empty() const { return list_->entries.empty(); }
    std::size_t size() const { return list_->entries.size(); }

    template <class Wanted>
    [[nodiscard]] bool any(Wanted wanted) const {
        for (auto& entry : list_->entries)
            if (wanted(entry->tag)) return true;
        return false;
    }

    // Every subscriber whose tag is wanted, oldest first.
    template <class Wanted>
    void callIf(Wanted wanted, Args... args) {
        if (list_->entries.empty()) return;
        auto entries = list_->entries;  // a callback may subscribe or drop a handle
        for (auto& entry : entries)
            if (entry->live && wanted(entry->tag)) entry->callback(args...);
    }

    void operator()(Args... args) {
        callIf([](const Tag&) { return true; }, args...);
    }

private:
    struct Entry {
        std::uint64_t id;
        Tag tag;
        Callback callback;
        bool live = true;
    };
    struct List : detail::SubscriberList {
        std::vector<std::shared_ptr<Entry>> entries;
        std::uint64_t nextId = 1;
        void remove(std::uint64_t id) override {
            std::erase_if(entries, [id](const std::shared_ptr<Entry>& entry) {
                if (entry->id != id) return false;
                entry->live = false;
                return true;
            });
        }
    };
    std::shared_ptr<List> list_ = std::make_shared<List>();
};

}  // namespace travenor::sim

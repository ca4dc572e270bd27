/*
 * Holds each list of names under a fresh random id in a queue that both methods touch only under
 * the lock.
 */
#include "site/selection_store.hpp"

#include "site/secret_text.hpp"

namespace quellin::site {

SelectionStore::SelectionStore(Clock clock) : clock_(std::move(clock)) {}

Result<std::shared_ptr<const Selection>> SelectionStore::hold(std::vector<std::string> names) {
    auto id = randomHex(idDigits / 2);
    if (!id) return std::unexpected(id.error());
    auto selection = std::make_shared<const Selection>(Selection{std::move(*id), std::move(names)});
    const auto now = clock_();
    std::lock_guard guard(lock_);
    while (!held_.empty() && (held_.size() >= capacity || held_.front().expiry <= now)) held_.pop_front();
    // The loop above leaves at most 15 entries, so this one makes at most 16.
    held_.push_back({selection, now + lifetime});
    return selection;
}

std::shared_ptr<const Selection> SelectionStore::find(std::string_view id) {
    const auto now = clock_();
    std::lock_guard guard(lock_);
    for (const Held& held : held_) {
        // Only hold() removes entries, so an expired one can still be found here and is refused.
        if (held.selection->id == id) return now < held.expiry ? held.selection : nullptr;
    }
    return nullptr;
}

}  // namespace quellin::site

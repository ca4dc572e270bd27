#pragma once
// The selections the page asked to download as one ZIP (POST /api/selection),
// held in memory until their download: the newest 16, each for an hour. The
// download's address names a selection by a random id, so the page's list of
// names, however long, never goes into an address.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace quellin::site {

struct Selection {
    std::string id;
    std::vector<std::string> names;  // Filenames, as the page sent them
};

class SelectionStore {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::size_t capacity = 16;
    static constexpr std::chrono::hours lifetime{1};
    static constexpr std::size_t idDigits = 32;

    explicit SelectionStore(Clock clock = [] { return std::chrono::steady_clock::now(); });

    // Holds the names under a new id; the oldest goes when `capacity` are held.
    Result<std::shared_ptr<const Selection>> hold(std::vector<std::string> names);
    // The selection of that id while it is young, else null.
    std::shared_ptr<const Selection> find(std::string_view id);

private:
    struct Held {
        std::shared_ptr<const Selection> selection;
        std::chrono::steady_clock::time_point expiry;
    };

    Clock clock_;
    std::mutex lock_;
    std::deque<Held> held_;  // oldest first
};

}  // namespace quellin::site

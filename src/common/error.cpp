/*
 * Puts the program's own failure values into a std::error_code, so they travel the same way as
 * system and library codes.
 */
#include "common/error.hpp"

namespace quellin {
namespace {

class FailureCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "quellin"; }
    std::string message(int value) const override {
        switch (static_cast<Failure>(value)) {
            case Failure::NoMetadata: return "no valid metadata found";
            case Failure::UnsafeUserFile: return "not safe to use";
            case Failure::MissingLibrary: return "a system library is missing";
        }
        return "unknown failure";
    }
};

}  // namespace

const std::error_category& failureCategory() {
    // Error categories compare by address, so each code has to refer to this single object.
    static const FailureCategory category;
    return category;
}

}  // namespace quellin

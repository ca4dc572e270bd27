/*
 * Turns the command line into Options in one pass, then checks the combinations once everything is
 * read, so options may come in any order. The first bad argument ends parsing with an error. A
 * repeated option takes its last value, but a second folder is refused.
 */
#include "options.hpp"

#include <string_view>

#include "text/number.hpp"

namespace quellin::sample {
namespace {

template <class T>
Result<T> number(std::string_view name, std::string_view text, T low) {
    // Unreadable text and a value below low give the same message, while the parser's own error
    // code is passed on.
    auto value = parseNumber<T>(text, low);
    if (!value) return fail(std::string(name) + " needs a number of at least " + std::to_string(low), value.error().code);
    return value;
}

}  // namespace

Result<Options> parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!argument.starts_with("--")) {
            if (!options.folder.empty()) return fail("more than one folder given");
            options.folder = argument;
            continue;
        }
        if (argument == "--help") {
            options.help = true;
            continue;
        }
        if (argument == "--random-bytes") {
            options.filler = Filler::RandomBytes;
            continue;
        }
        // The options without a value must be handled above, because from here on the next
        // argument is consumed. It is taken whatever it looks like: in "--count --seed", "--seed"
        // is the count and fails as a number.
        if (i + 1 >= argc) return fail(std::string(argument) + " needs a value");
        const std::string_view value = argv[++i];
        if (argument == "--count") {
            auto parsed = number<int>(argument, value, 0);
            if (!parsed) return std::unexpected(parsed.error());
            options.count = *parsed;
        } else if (argument == "--seconds") {
            auto parsed = number<int>(argument, value, 0);
            if (!parsed) return std::unexpected(parsed.error());
            options.seconds = *parsed;
        } else if (argument == "--file-bytes") {
            auto parsed = number<std::int64_t>(argument, value, 0);
            if (!parsed) return std::unexpected(parsed.error());
            options.fileBytes = *parsed;
        } else if (argument == "--seed") {
            auto parsed = number<std::uint64_t>(argument, value, 0);
            if (!parsed) return std::unexpected(parsed.error());
            options.seed = *parsed;
        } else if (argument == "--codings") {
            auto parsed = parseCodings(value);
            if (!parsed) return std::unexpected(parsed.error());
            options.codings = std::move(*parsed);
        } else if (argument == "--now") {
            auto parsed = number<std::int64_t>(argument, value, 0);
            if (!parsed) return std::unexpected(parsed.error());
            options.now = *parsed;
        } else {
            return fail("unknown option " + std::string(argument));
        }
    }
    // Help skips the checks below, so it works without a folder; a bad argument beside it is still
    // reported.
    if (options.help) return options;
    if (options.folder.empty()) return fail("no folder given");
    // makeFile dereferences fileBytes for this filler and relies on this check.
    if (options.filler == Filler::RandomBytes && !options.fileBytes) return fail("--random-bytes needs --file-bytes");
    // Coded recordings take their length from the seconds alone and would ignore the size.
    if (!options.codings.empty() && options.fileBytes) return fail("--codings cannot be combined with --file-bytes");
    return options;
}

}  // namespace quellin::sample

/*
 * Rebuilds a path from its elements, using them as a stack: a name is pushed, ".." pops the last
 * one, and empty elements and "." are skipped. "/a/./b//../c/" becomes "/a/c/".
 */
#include "http/path_cleaning.hpp"

#include <vector>

namespace quellin::http {

std::string cleanPath(std::string_view path) {
    std::vector<std::string_view> elements;
    std::size_t start = 0;
    // With `<=`, the start may equal the size after a trailing "/"; that last element is empty and
    // gets skipped.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view element = path.substr(start, end - start);
        if (element == "..") {
            if (!elements.empty()) elements.pop_back();
        } else if (!element.empty() && element != ".") {
            elements.push_back(element);
        }
        start = end + 1;
    }

    std::string cleaned;
    cleaned.reserve(path.size() + 1);
    for (std::string_view element : elements) {
        cleaned += '/';
        cleaned += element;
    }
    if (cleaned.empty()) return "/";
    // Looks at the original text, so "/a/b/" keeps its slash while "/a/b/.." becomes "/a".
    if (path.ends_with('/')) cleaned += '/';
    return cleaned;
}

}  // namespace quellin::http

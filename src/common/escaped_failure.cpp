/*
 * Turns an exception that nobody caught into one line on standard error and status 1. The
 * terminate handler hands the current exception to endOnEscapedFailure, which reports it, runs the
 * exit hook and ends the process. reportEscapedFailure can also be called alone, and then the
 * caller does the exiting.
 */
#include "common/escaped_failure.hpp"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace quellin {
namespace {

constexpr char outOfMemoryLine[] = "\u274C out of memory\n";
constexpr char unknownLine[] = "\u274C unexpected failure\n";

void (*exitHook)() = nullptr;

bool isOutOfMemory(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Plain stdio with a fixed text: the failure may be that memory ran out.
void writeFixed(const char* line) {
    std::fflush(stdout);
    std::fputs(line, stderr);
    std::fflush(stderr);
}

[[noreturn]] void onTerminate() { endOnEscapedFailure(std::current_exception()); }

}  // namespace

void endOnEscapedFailure(std::exception_ptr failure) {
    if (failure) reportEscapedFailure(failure);
    else writeFixed(unknownLine);
    if (exitHook) exitHook();
    // Skips static destructors and atexit handlers, which other threads might still depend on;
    // cleanup that must happen belongs in the hook.
    std::_Exit(1);
}

std::string escapedFailureLine(std::exception_ptr failure) {
    // bad_alloc derives from std::exception, so its handler has to come first.
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return "\u274C out of memory";
    } catch (const std::exception& e) {
        return std::string("\u274C unexpected failure: ") + e.what();
    } catch (...) {
        return "\u274C unexpected failure";
    }
}

int reportEscapedFailure(std::exception_ptr failure) {
    // A null pointer must not reach rethrow_exception, hence the order of this test.
    if (!failure || isOutOfMemory(failure)) {
        writeFixed(failure ? outOfMemoryLine : unknownLine);
        return 1;
    }
    // Composing the line allocates and may itself throw; the fixed line then takes its place.
    try {
        writeFixed((escapedFailureLine(failure) + '\n').c_str());
    } catch (...) {
        writeFixed(unknownLine);
    }
    return 1;
}

void reportEscapesOnTerminate(void (*beforeExit)()) {
    exitHook = beforeExit;
    std::set_terminate(onTerminate);
}

}  // namespace quellin

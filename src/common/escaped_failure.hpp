#pragma once
// The last resort for a failure that no handler caught (an allocation that
// failed, an exception thrown on a server thread): one clear "❌" line on
// standard error and status 1, instead of the runtime's "terminate called".
#include <exception>
#include <string>

namespace quellin {

// The line for an escaped failure: "❌ out of memory" for an allocation
// failure, "❌ unexpected failure: " and the exception's text otherwise.
std::string escapedFailureLine(std::exception_ptr failure);

// Writes that line for `failure` and returns the status to exit with (1).
// Allocates nothing when memory is what ran out.
int reportEscapedFailure(std::exception_ptr failure);

// Writes that line for `failure`, calls the `beforeExit` given to
// reportEscapesOnTerminate and ends the process with status 1: for a failure
// that cannot be passed on, such as one inside std::call_once, which the
// statically linked runtime cannot unwind (it would abort).
[[noreturn]] void endOnEscapedFailure(std::exception_ptr failure);

// Makes std::terminate (an exception leaving a thread, or a noexcept
// function) write that line, call `beforeExit` if given, and end the process
// with status 1.
void reportEscapesOnTerminate(void (*beforeExit)() = nullptr);

}  // namespace quellin

#include "platform/mapped_file.hpp"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

namespace quellin::platform {
namespace {

// A page the file no longer holds (it was cut short while it was looked at)
// raises SIGBUS when it is touched. Within the mapping the faulting thread
// is looking at, the handler puts a page of zeros in its place and notes the
// loss; the owner then reports the file as cut short. A fault anywhere else
// gets the action that was there before.
thread_local const char* guardedStart = nullptr;
thread_local const char* guardedEnd = nullptr;
thread_local bool guardedPageLost = false;
struct sigaction previousAction {};
std::once_flag handlerInstalled;

void onBusError(int signal, siginfo_t* info, void* context) {
    const auto* address = static_cast<const char*>(info->si_addr);
    if (address >= guardedStart && address < guardedEnd) {
        static const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        void* page = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(address) & ~(pageSize - 1));
        if (::mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            guardedPageLost = true;
            return;
        }
    }
    if (previousAction.sa_flags & SA_SIGINFO) {
        previousAction.sa_sigaction(signal, info, context);
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
    } else {
        ::sigaction(SIGBUS, &previousAction, nullptr);  // the fault comes again and ends the process
    }
}

void installHandler() {
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previousAction);
}

// Brings a range in with one call (Linux 5.14); without it, a fault a few pages.
#ifdef MADV_POPULATE_READ
constexpr int populateRead = MADV_POPULATE_READ;
#else
constexpr int populateRead = 22;  // its value on every Linux architecture
#endif

}  // namespace

Result<MappedFile> MappedFile::map(const FileReader& file, std::uint64_t length) {
    std::call_once(handlerInstalled, installHandler);
    void* data = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, static_cast<int>(file.handle()), 0);
    if (data == MAP_FAILED) {
        return fail("map " + file.path() + ": " + std::strerror(errno), std::error_code(errno, std::generic_category()));
    }
    // One mapping per thread at a time: each thread reads one file at a time.
    guardedStart = static_cast<const char*>(data);
    guardedEnd = guardedStart + length;
    guardedPageLost = false;
    return MappedFile(static_cast<const char*>(data), length, 0, file.path());
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)), mapping_(other.mapping_),
      path_(other.path_) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        unmap();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        path_ = other.path_;
    }
    return *this;
}

MappedFile::~MappedFile() { unmap(); }

void MappedFile::unmap() noexcept {
    if (data_ == nullptr) return;
    if (guardedStart == data_) guardedStart = guardedEnd = nullptr;
    ::munmap(const_cast<char*>(data_), size_);
    data_ = nullptr;
}

bool MappedFile::cutShort() const { return guardedStart == data_ && guardedPageLost; }

Result<std::string_view> MappedFile::bytes(std::uint64_t from, std::size_t size) const {
    if (from > size_ || size > size_ - from || cutShort()) {
        return fail("read " + std::string(path_) + ": file shrank while it was read");
    }
    if (size == 0) return std::string_view(data_ + from, 0);
    static const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data_ + from) & ~(pageSize - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(data_ + from + size);
    // EFAULT: pages past the file's end now; EINVAL: an older kernel.
    if (::madvise(reinterpret_cast<void*>(start), end - start, populateRead) != 0 && errno == EFAULT) {
        return fail("read " + std::string(path_) + ": file shrank while it was read",
                    std::error_code(EFAULT, std::generic_category()));
    }
    return std::string_view(data_ + from, size);
}

}  // namespace quellin::platform

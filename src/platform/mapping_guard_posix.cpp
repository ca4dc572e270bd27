#include "platform/mapping_guard.hpp"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace quellin::platform {
namespace {

// A slot's whole state is one atomic word, so that the handler, which may
// run on any thread while others guard and unguard, never sees half of an
// update: the mapping's first page number in the high bits and its page
// count in the low ones; 0 when the slot is free.
constexpr unsigned countBits = 28;  // up to 2^28 pages (1 TiB of 4 KiB pages)
constexpr std::uint64_t countMask = (std::uint64_t{1} << countBits) - 1;

struct Slot {
    std::atomic<std::uint64_t> pages{0};
    std::atomic<bool> shrank{false};
};

// A few per thread that reads recordings at once.
std::array<Slot, 64> slots;
unsigned pageShift = 12;
struct sigaction previousAction {};
std::once_flag installOnce;

bool covers(std::uint64_t state, std::uintptr_t address) {
    if (state == 0) return false;
    const std::uint64_t firstPage = state >> countBits;
    const std::uint64_t page = static_cast<std::uint64_t>(address) >> pageShift;
    return page >= firstPage && page - firstPage < (state & countMask);
}

void passOn(int signal, siginfo_t* info, void* context) {
    if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr) {
        previousAction.sa_sigaction(signal, info, context);
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
    } else {
        // Back to the default action, taken as soon as this handler returns.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        ::sigaction(SIGBUS, &fallback, nullptr);
        ::raise(signal);
    }
}

// Only async-signal-safe work: atomics and mmap. The interrupted code's errno
// is kept whatever happens here.
void onBusError(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    // BUS_ADRERR is the code for a page past the end of a mapped file; an
    // alignment fault or a SIGBUS sent by a program is not ours to absorb.
    if (info->si_code == BUS_ADRERR) {
        const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
        for (Slot& slot : slots) {
            if (!covers(slot.pages.load(std::memory_order_acquire), address)) continue;
            void* page = reinterpret_cast<void*>(address >> pageShift << pageShift);
            if (::mmap(page, std::size_t{1} << pageShift, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
                MAP_FAILED) {
                slot.shrank.store(true, std::memory_order_release);
                errno = savedErrno;
                return;  // the faulting read runs again and now sees zeros
            }
            break;
        }
    }
    errno = savedErrno;
    passOn(signal, info, context);
}

void install() {
    pageShift = static_cast<unsigned>(std::countr_zero(static_cast<unsigned long>(::sysconf(_SC_PAGESIZE))));
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previousAction);
}

}  // namespace

std::atomic<bool>* guardMapping(const void* begin, std::size_t size) {
    std::call_once(installOnce, install);
    const auto first = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(begin)) >> pageShift;
    const std::uint64_t count = (static_cast<std::uint64_t>(size) + (std::uint64_t{1} << pageShift) - 1) >> pageShift;
    if (size == 0 || count > countMask || first >= (std::uint64_t{1} << (64 - countBits))) return nullptr;
    const std::uint64_t state = first << countBits | count;
    for (Slot& slot : slots) {
        std::uint64_t free = 0;
        if (!slot.pages.compare_exchange_strong(free, state, std::memory_order_acq_rel)) continue;
        // Only the owner reads this mapping, after this returns, so no fault
        // of it can come between the claim and this reset.
        slot.shrank.store(false, std::memory_order_release);
        return &slot.shrank;
    }
    return nullptr;
}

void unguardMapping(std::atomic<bool>* flag) {
    for (Slot& slot : slots) {
        if (&slot.shrank != flag) continue;
        slot.pages.store(0, std::memory_order_release);
        return;
    }
}

std::size_t guardSlotCount() { return slots.size(); }

}  // namespace quellin::platform

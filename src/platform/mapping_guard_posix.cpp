#include "platform/mapping_guard.hpp"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <mutex>

namespace quellin::platform {
namespace {

struct Slot {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> shrank{false};
};

// The catalogue maps one file at a time; a few more leave room for tests.
std::array<Slot, 8> slots;
std::uintptr_t pageSize = 4096;
struct sigaction previousAction {};
std::once_flag installOnce;

// Only async-signal-safe work: atomics and mmap.
void onBusError(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& slot : slots) {
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= slot.end.load(std::memory_order_acquire)) continue;
        void* page = reinterpret_cast<void*>(address & ~(pageSize - 1));
        if (::mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            slot.shrank.store(true, std::memory_order_release);
            return;  // the faulting read runs again and now sees zeros
        }
        break;
    }
    // Not a guarded page: whoever handled SIGBUS before decides.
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

void install() {
    pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previousAction);
}

}  // namespace

std::atomic<bool>* guardMapping(const void* begin, std::size_t size) {
    std::call_once(installOnce, install);
    const auto first = reinterpret_cast<std::uintptr_t>(begin);
    for (Slot& slot : slots) {
        std::uintptr_t free = 0;
        if (!slot.begin.compare_exchange_strong(free, first, std::memory_order_acq_rel)) continue;
        slot.shrank.store(false, std::memory_order_relaxed);
        slot.end.store(first + size, std::memory_order_release);
        return &slot.shrank;
    }
    return nullptr;
}

void unguardMapping(std::atomic<bool>* flag) {
    for (Slot& slot : slots) {
        if (&slot.shrank != flag) continue;
        slot.end.store(0, std::memory_order_release);
        slot.begin.store(0, std::memory_order_release);
        return;
    }
}

}  // namespace quellin::platform

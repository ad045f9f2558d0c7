#include "front/held_signals.h"

#include <signal.h>

#include <cstdint>
#include <initializer_list>

// The signal mask the program was started with, as the kernel keeps it (bit n-1 for signal n),
// written by the entry below before anything else runs.
extern "C" std::uint64_t tolvane_start_mask;
std::uint64_t tolvane_start_mask = 0;

#if !defined(__x86_64__)
#error "the program's entry is written for x86-64"
#endif

// The program's entry point, linked in place of the C library's _start: blocks the termination
// signals with one system call and goes on to _start with the registers the kernel (or, in a build
// linked dynamically, the dynamic loader) left. The program is linked statically where it can be,
// so that no loader runs before this either. Nothing here may use relocated data: in a program
// linked statically as position-independent code, _start relocates the program only later.
//   rt_sigprocmask(SIG_BLOCK, {SIGHUP, SIGINT, SIGTERM}, &tolvane_start_mask, 8)
asm(R"(
    .text
    .globl tolvane_entry
    .type tolvane_entry, @function
tolvane_entry:
    mov %rdx, %r12
    sub $16, %rsp
    movq $0x4003, (%rsp)
    mov $14, %eax
    xor %edi, %edi
    mov %rsp, %rsi
    lea tolvane_start_mask(%rip), %rdx
    mov $8, %r10d
    syscall
    add $16, %rsp
    mov %r12, %rdx
    jmp _start
    .size tolvane_entry, .-tolvane_entry
)");

namespace tolvane::front {

void releaseHeldSignals() {
    sigset_t held;
    ::sigemptyset(&held);
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
        if ((tolvane_start_mask >> (signal - 1) & 1) == 0) ::sigaddset(&held, signal);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
}

}  // namespace tolvane::front

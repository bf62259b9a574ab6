/*
 * Catches fatal signals, writes what it can learn about the fault to text files and ends the
 * process; it also records the stack of a running program on request. Constructing the first
 * handler names the program and, if the configuration asks for it, hooks the signals; install()
 * then lists the loaded modules. On a fault crashFilter writes the stack dump, asks the user,
 * writes the mini dump, calls the replay hook and exits. The on-request dumps share the module
 * table and the dump file with the filter, but take their frames through captureCurrent() and its
 * queue. The state is process-wide, and the handler that registered first releases it.
 */
#include "drivers/CrashHandler.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "foundation/EngineHooks.h"
#include "drivers/ISystem.h"
#include "platform/MessageBox.h"
#include "drivers/SystemConfig.h"

namespace {

// Process-wide state; the filter reads it on the faulting thread, so it is
// plain static memory, never allocated there.
int gDumpFile = -1;
// The first handler constructed; a later one leaves this alone, and its destructor then releases
// nothing.
CrashHandler* gProcessHandler = nullptr;
// Counts entries into the filter, so that a fault raised while it is already at work skips the
// question to the user.
int gFilterRuns = 0;
bool gReplaySaved = false;

// One loaded module: its file name without the folder, its lowest mapped address and its span in
// memory.
struct Module {
    char name[512];
    uintptr_t base;
    unsigned long size;
};
const int MAX_MODULES = 256;
Module gModules[MAX_MODULES];
int gModuleCount = 0;
char gProgramName[512] = "";

// SIGABRT is among them so that abort(), and with it a failed assert, is reported like a fault.
const int SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
const int SIGNAL_COUNT = sizeof(SIGNALS) / sizeof(SIGNALS[0]);
struct sigaction gOldActions[SIGNAL_COUNT];
bool gActionsInstalled = false;

// A stack overflow leaves no room on the faulting stack, so the filter runs on this one.
const size_t ALT_STACK_SIZE = 256 * 1024;
alignas(16) char gAltStack[ALT_STACK_SIZE];

// Static, so that the filter needs neither the heap nor much stack. crashFilter and writeMiniDump
// both fill it, so its text must be written out before the next formatting.
char gStackText[CrashHandler::STACK_TEXT_SIZE];
char gMessage[1024];
void* gFaultFrames[CrashHandler::MAX_FRAMES];

// write() may take only part of the text, so it is repeated for the rest. A negative descriptor
// writes nothing, which lets callers go on when the dump file is not open; an error drops the
// rest.
void writeAll(int fd, const char* text, size_t n) {
    while (fd >= 0 && n > 0) {
        ssize_t w = ::write(fd, text, n);
        if (w <= 0)
            return;
        text += w;
        n -= (size_t)w;
    }
}

void writeText(int fd, const char* text) {
    writeAll(fd, text, std::strlen(text));
}

void writeFormat(int fd, const char* format, ...) {
    char line[1200];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the length the text would have needed, so a longer text is cut to the 1199
    // characters that line really holds.
    if (n > 0)
        writeAll(fd, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
}

const char* baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Called by the dynamic linker for each loaded object. The module goes into the table once, but
// its line is written on each call while the dump file is open. Returning 0 keeps the iteration
// going; another value would stop it.
int moduleCallback(struct dl_phdr_info* info, size_t, void*) {
    // The linker gives the main program an empty name, so the name read by the constructor stands
    // in.
    const char* name = info->dlpi_name && info->dlpi_name[0] ? baseName(info->dlpi_name) : gProgramName;
    if (!name[0])
        return 0;
    uintptr_t base = (uintptr_t)info->dlpi_addr;
    uintptr_t low = UINTPTR_MAX;
    uintptr_t high = 0;
    // The span runs from the lowest to the highest end of the loadable segments: with segments at
    // 0x0 (0x1000 long) and 0x2000 (0x500 long), low is 0 and the size is 0x2500.
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
        if (ph.p_vaddr < low)
            low = ph.p_vaddr;
        if (ph.p_vaddr + ph.p_memsz > high)
            high = ph.p_vaddr + ph.p_memsz;
    }
    if (high == 0)
        return 0;
    // dlpi_addr is only the load offset. For a program linked at a fixed address it is 0, and low,
    // say 0x400000, gives the real base.
    base += low;
    unsigned long size = (unsigned long)(high - low);
    // The modules are enumerated again for each dump, so an entry with the same base and name is
    // not added twice.
    bool known = false;
    for (int i = 0; i < gModuleCount; ++i)
        if (gModules[i].base == base && std::strcmp(gModules[i].name, name) == 0)
            known = true;
    if (!known && gModuleCount < MAX_MODULES) {
        std::snprintf(gModules[gModuleCount].name, sizeof gModules[0].name, "%s", name);
        gModules[gModuleCount].base = base;
        gModules[gModuleCount].size = size;
        ++gModuleCount;
    }
    writeFormat(gDumpFile, "%-15s %08lx %08lx\n", name, (unsigned long)base, size);
    return 0;
}

// The stack-dump file opens when there is a dump to write, so a run without
// one leaves no file that reads like a crash report; it starts with the
// modules listed so far (those of the installation).
void openDumpFile() {
    // Opening truncates the file, so an open one must be kept. After a failure the descriptor
    // stays negative and the next dump tries again.
    if (gDumpFile >= 0)
        return;
    gDumpFile = ::open("../stackDump.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    for (int i = 0; i < gModuleCount; ++i)
        writeFormat(gDumpFile, "%-15s %08lx %08lx\n", gModules[i].name, (unsigned long)gModules[i].base,
                    gModules[i].size);
}

// The symbols come from the dynamic linker as they are needed: there is
// nothing to load per module.
void enumerateModules() {
    dl_iterate_phdr(moduleCallback, nullptr);
}

// Module and symbol of an address; false for each that is not known.
void describe(void* pc, const char** module, const char** symbol) {
    *module = nullptr;
    *symbol = nullptr;
    Dl_info info;
    if (dladdr(pc, &info)) {
        if (info.dli_fname && info.dli_fname[0])
            *module = baseName(info.dli_fname);
        if (info.dli_sname)
            *symbol = info.dli_sname;
    }
    if (!*module) {
        uintptr_t a = (uintptr_t)pc;
        for (int i = 0; i < gModuleCount; ++i)
            if ((gModules[i].base >> 16) == (a >> 16))
                *module = gModules[i].name;
    }
}

// Appends to text (cut at its size) like snprintf.
void append(char* text, size_t size, size_t* used, const char* format, ...) {
    // Only the terminator's place is left, so nothing more can be added.
    if (*used + 1 >= size)
        return;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text + *used, size - *used, format, args);
    va_end(args);
    // used must stay on the terminator even when the text was cut: with size 100, used 90 and 20
    // characters wanted, it advances by 9 to 99, and later calls return at once.
    if (n > 0)
        *used += (size_t)n < size - *used ? (size_t)n : size - *used - 1;
}

// Builds the dump in the caller's buffer without allocating one. The compact form skips the lookup
// of module and symbol, so its lines carry the placeholders and the address.
void formatStackText(char* text, size_t size, void* const* frames, int count, unsigned long id,
                     bool compact) {
    size_t used = 0;
    text[0] = 0;
    append(text, size, &used, "\nStack Dump : %08lx\n", id);
    for (int i = 0; i < count; ++i) {
        const char* module = nullptr;
        const char* symbol = nullptr;
        if (!compact)
            describe(frames[i], &module, &symbol);
        // The precision cuts a module name at 63 and a symbol at 127 characters, so one very long
        // mangled name cannot use up the buffer.
        append(text, size, &used, "%-25.63s %-08lx  %-25.127s", module ? module : "unknown module          ",
               (unsigned long)(uintptr_t)frames[i], symbol ? symbol : "                        ");
        append(text, size, &used, "\n");
    }
}

// Puts back the actions saved when the filter was installed. The flag makes a second call harmless
// and lets a later handler install the filter again.
void restoreActions() {
    if (!gActionsInstalled)
        return;
    for (int i = 0; i < SIGNAL_COUNT; ++i)
        sigaction(SIGNALS[i], &gOldActions[i], nullptr);
    gActionsInstalled = false;
}

// Writes a readable text file, not a binary dump, into the working folder, named by the local time
// to the second. The frames are those the filter has already trimmed.
void writeMiniDump(int sig, siginfo_t* info, ucontext_t* uc, void* const* frames, int count) {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char name[128];
    std::snprintf(name, sizeof name, "minidump_%d_%d_%d_%d_%d_%d.dmp", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    writeFormat(fd, "Mini dump\nprocess %d thread %ld\nsignal %d code %d address %p\n", (int)getpid(),
                (long)gettid(), sig, info ? info->si_code : 0, info ? info->si_addr : nullptr);
    uintptr_t sp = 0;
#if defined(__x86_64__)
    // The names follow the order of the gregs indices in ucontext, so an entry cannot be moved or
    // left out without mislabelling the others.
    static const char* const REGS[] = {"r8",  "r9",  "r10",    "r11", "r12",    "r13",     "r14", "r15",
                                       "rdi", "rsi", "rbp",    "rbx", "rdx",    "rax",     "rcx", "rsp",
                                       "rip", "efl", "csgsfs", "err", "trapno", "oldmask", "cr2"};
    writeText(fd, "\nRegisters\n");
    for (int i = 0; i < NGREG && i < (int)(sizeof REGS / sizeof REGS[0]); ++i)
        writeFormat(fd, "%-8s %016llx\n", REGS[i], (unsigned long long)uc->uc_mcontext.gregs[i]);
    sp = (uintptr_t)uc->uc_mcontext.gregs[REG_RSP];
#elif defined(__aarch64__)
    writeText(fd, "\nRegisters\n");
    for (int i = 0; i < 31; ++i)
        writeFormat(fd, "x%-7d %016llx\n", i, (unsigned long long)uc->uc_mcontext.regs[i]);
    writeFormat(fd, "%-8s %016llx\n%-8s %016llx\n", "sp", (unsigned long long)uc->uc_mcontext.sp, "pc",
                (unsigned long long)uc->uc_mcontext.pc);
    sp = (uintptr_t)uc->uc_mcontext.sp;
#endif
    if (sp) {
        // The stack is copied through the kernel, so an unreadable address
        // ends the copy instead of faulting again.
        unsigned char bytes[2048];
        struct iovec local_iov = {bytes, sizeof bytes};
        struct iovec remote_iov = {(void*)sp, sizeof bytes};
        ssize_t got = process_vm_readv(getpid(), &local_iov, 1, &remote_iov, 1, 0);
        writeText(fd, "\nStack memory\n");
        // A failed copy gives -1 and leaves only the heading. A full line is 17 characters of
        // address and 16 times 3 of bytes, 65 in all, so it fits with its newline.
        for (ssize_t off = 0; got > 0 && off < got; off += 16) {
            char line[100];
            int n = std::snprintf(line, sizeof line, "%016lx ", (unsigned long)(sp + off));
            for (ssize_t j = off; j < off + 16 && j < got; ++j)
                n += std::snprintf(line + n, sizeof line - n, " %02x", bytes[j]);
            line[n++] = '\n';
            writeAll(fd, line, (size_t)n);
        }
    }
    formatStackText(gStackText, sizeof gStackText, frames, count, 0, false);
    writeText(fd, "\nStack");
    writeText(fd, gStackText);
    writeText(fd, "\nModules\n");
    for (int i = 0; i < gModuleCount; ++i)
        writeFormat(fd, "%-15s %08lx\n", gModules[i].name, (unsigned long)gModules[i].base);
    ::close(fd);
}

// Runs as the signal handler, on the alternate stack where the thread has one. The stack dump is
// written before the message box opens, so it exists whatever the user answers or the box does.
void crashFilter(int sig, siginfo_t* info, void* context) {
    ucontext_t* uc = (ucontext_t*)context;
    int run = ++gFilterRuns;

    openDumpFile();
    enumerateModules();
    writeText(gDumpFile, "\n\nUnhandled exception\n");

    // The faulting thread's stack, from the faulting instruction on.
    uintptr_t ip = 0;
#if defined(__x86_64__)
    ip = (uintptr_t)uc->uc_mcontext.gregs[REG_RIP];
#elif defined(__aarch64__)
    ip = (uintptr_t)uc->uc_mcontext.pc;
#endif
    // The trace begins with the filter's own frames. The search finds the faulting instruction: if
    // it is frame 2 of 40, first is 2 and 38 frames are reported. If it is not found, first stays
    // 0 and the whole trace is kept.
    int count = backtrace(gFaultFrames, CrashHandler::MAX_FRAMES);
    int first = 0;
    for (int i = 0; i < count; ++i)
        if ((uintptr_t)gFaultFrames[i] == ip) {
            first = i;
            break;
        }
    formatStackText(gStackText, sizeof gStackText, gFaultFrames + first, count - first, (unsigned long)ip,
                    false);
    writeText(gDumpFile, gStackText);

    char cwd[256];
    if (!getcwd(cwd, sizeof cwd))
        cwd[0] = 0;
    std::snprintf(
        gMessage, sizeof gMessage,
        "There has been an error executing application.\nIf you press abort, mini dump file will be "
        "created in %s.\n(Press retry to debug using debugger)",
        cwd);
    writeText(gDumpFile, gMessage);
    writeText(gDumpFile, "\n");

    if (run == 1) {
        int answer = ISystem::showMsgBox(gMessage, "Unhandled exception", MB_ABORTRETRYIGNORE | MB_ICONERROR);
        if (answer == IDRETRY) {
            // The system's own handling takes over: its default action for
            // the signal, where a debugger or a core dump can look.
            restoreActions();
            signal(sig, SIG_DFL);
            // The signal is blocked while its handler runs, so it stays pending here and takes its
            // default action once the filter returns.
            raise(sig);
            return;
        }
        // Abort goes on; Ignore cannot continue at the fault and goes on as
        // the fault would come back: to the dump without asking again.
    }

    writeMiniDump(sig, info, uc, gFaultFrames + first, count - first);

    if (!gReplaySaved) {
        // Set before the call, so a fault inside the hook does not lead into it again.
        gReplaySaved = true;
        // So that the match can be replayed up to the crash.
        if (engineHooks().saveOrderReplay)
            engineHooks().saveOrderReplay();
    }
    if (gDumpFile >= 0) {
        ::close(gDumpFile);
        gDumpFile = -1;
    }
    // Leaves without running exit handlers or static destructors, which could touch broken state.
    // The status follows the shell's convention: signal 11 gives 139.
    _exit(128 + sig);
}

} // namespace

CrashHandler::CrashHandler() {
    loadSymbols = systemConfigBool("useDebugSymbols", false);
    filterInstalled = systemConfigBool("useExceptionFilter", false);
    // Needed before the first enumeration, because moduleCallback skips the main program while it
    // has no name.
    if (!gProgramName[0]) {
        char exe[512];
        // readlink does not terminate its result, so one byte is kept free for the 0.
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) {
            exe[n] = 0;
            std::snprintf(gProgramName, sizeof gProgramName, "%s", baseName(exe));
        }
    }
    // A second handler must not install again: it would save crashFilter itself as the old action,
    // and restoring would then never remove it.
    if (filterInstalled && !gActionsInstalled) {
        // Load the unwinder now: its first use allocates, which the filter
        // must not.
        void* warm[4];
        backtrace(warm, 4);
        stack_t alt = {};
        alt.ss_sp = gAltStack;
        alt.ss_size = ALT_STACK_SIZE;
        // An alternate stack belongs to the calling thread alone; the filter runs on the ordinary
        // stack of any thread that has not set one.
        sigaltstack(&alt, nullptr);
        struct sigaction action = {};
        action.sa_sigaction = crashFilter;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < SIGNAL_COUNT; ++i)
            sigaction(SIGNALS[i], &action, &gOldActions[i]);
        gActionsInstalled = true;
    }
    // The file itself waits for a dump; a folder it cannot be made in is
    // said now, while the user can still act on it.
    if (gDumpFile < 0 && ::access("..", W_OK) != 0)
        ISystem::showMsgBox("Cannot create stack dump file", "Error", MB_OK | MB_ICONERROR);
    if (!gProcessHandler)
        gProcessHandler = this;
}

CrashHandler::~CrashHandler() {
    if (gProcessHandler == this) {
        // The next platform object starts afresh in its own working folder.
        if (filterInstalled)
            restoreActions();
        gProcessHandler = nullptr;
        if (gDumpFile >= 0) {
            ::close(gDumpFile);
            gDumpFile = -1;
        }
        // The next handler lists its modules anew.
        gModuleCount = 0;
    }
}

// Only fills the module table; the signals were hooked by the constructor. The modules found here
// head the dump file when it opens.
void CrashHandler::install() {
    enumerateModules();
}

// Appends the caller's stack to the queue; the dump methods take one from its front. False means
// there was no trace and nothing was queued.
bool CrashHandler::captureCurrent() {
    enumerateModules();
    std::vector<void*> frames(MAX_FRAMES);
    int count = backtrace(frames.data(), MAX_FRAMES);
    if (count <= 0)
        return false;
    // Leave out the frames of the dump itself (and of whatever stands in
    // for backtrace before them).
    int skip = 0;
    // The last match among the first 8 frames decides: if frames 0 and 1 are methods of this
    // class, skip is 2. Stopping at count - 1 leaves at least one frame. The 17 characters
    // compared are the mangled prefix of the class's methods, and a frame without a known symbol
    // is not matched.
    for (int i = 0; i < count - 1 && i < 8; ++i) {
        Dl_info info;
        if (dladdr(frames[i], &info) && info.dli_sname &&
            std::strncmp(info.dli_sname, "_ZN12CrashHandler", 17) == 0)
            skip = i + 1;
    }
    frames.erase(frames.begin(), frames.begin() + skip);
    // The vector was made MAX_FRAMES long, so the unused tail goes too: 10 frames with 2 skipped
    // leave 8.
    frames.resize(count - skip);
    captured.push_back(std::move(frames));
    return true;
}

// Writes the current stack to the dump file between "<" and ">". Returns how many captured stacks
// still wait in the queue, and also 0 when the capture failed.
int CrashHandler::logStackDump(unsigned id, bool compact) {
    openDumpFile();
    if (!captureCurrent())
        return 0;
    std::vector<void*> frames = std::move(captured.front());
    captured.pop_front();
    writeFormat(gDumpFile, "< %08lx\n", (unsigned long)id);
    for (void* pc : frames) {
        const char* module = nullptr;
        const char* symbol = nullptr;
        describe(pc, &module, &symbol);
        if (!compact) {
            if (module)
                writeFormat(gDumpFile, "\t%s", module);
            else
                writeText(gDumpFile, "\tunknown module");
            writeFormat(gDumpFile, "\t%08lx ", (unsigned long)(uintptr_t)pc);
            if (symbol) {
                int status = 0;
                // The demangled name is allocated with malloc and must be freed here; free accepts
                // the null left when demangling is off or fails, and the raw symbol is then shown.
                char* plain = loadSymbols ? abi::__cxa_demangle(symbol, nullptr, nullptr, &status) : nullptr;
                writeFormat(gDumpFile, "\t%s", plain && status == 0 ? plain : symbol);
                std::free(plain);
            }
        }
        // The compact form shows only frames with a known file and line,
        // which the dynamic linker cannot tell.
        writeText(gDumpFile, "\n");
    }
    writeText(gDumpFile, ">\n");
    return (int)captured.size();
}

// The size is not passed, so text must have room for STACK_TEXT_SIZE bytes. It is left an empty
// string when no stack can be captured.
void CrashHandler::writeStackDump(char* text, unsigned id, bool compact) {
    if (!text)
        return;
    text[0] = 0;
    if (!captureCurrent())
        return;
    std::vector<void*> frames = std::move(captured.front());
    captured.pop_front();
    formatStackText(text, STACK_TEXT_SIZE, frames.data(), (int)frames.size(), id, compact);
}

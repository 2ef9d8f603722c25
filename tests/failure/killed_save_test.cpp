// A save killed at any moment: the editor runs in a child that the test stops at every system
// call of a save in turn (ptrace) and kills there with SIGKILL. After each kill the chosen name
// holds nothing or the whole plate, no other plate changed, and whatever the save left behind
// has a name no *.KDR find lists; the next start over the folder removes it.
#include <gtest/gtest.h>

#include <fnmatch.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "failure_support.h"
#include "platform/disk_files.h"
#include "support/test_state.h"

namespace quorvan::failure {
namespace {

namespace fs = std::filesystem;

// Ten lines from (100, 100) to itself in colour 1 (see file_size_limit_test.cpp).
Bytes tenLines() { return plateFile(0, std::vector<Bytes>(10, lineRecord(100, 100, 100, 100, 1))); }

// Keys 0 to 19: past the title, a new SID/STAR plate, the lines, the main menu, F6 and the
// name KEEP, whose Enter (key 19) saves; key 20 ends the program.
const char* const kScript = "Space F1 s e*10 Esc F6 \"KEEP\" Enter F10";
constexpr size_t kSaveKey = 19;

// The child marks where the save's system calls begin and end with a write to no file that
// carries these counts: the tracer sees them, nothing else does.
constexpr long kSaveBegins = 0x5A7E0001, kSaveEnds = 0x5A7E0002;
void mark(long what) { syscall(SYS_write, -1, nullptr, what); }

// The folder before the save: two plates the save must not touch.
void seedFolder(const fs::path& dir) {
    writeWhole(dir / "OTHER.KDR", plateFile(2, {lineRecord(1, 2, 3, 4, 5)}));
    writeWhole(dir / "SECOND.KDR", plateFile(1, {textRecord(10, 20, 0, 14, "RWY 27")}));
}

// Memory the allocator (or a sanitizer's) maps or gives back, now and then within a save:
// no step of the save, and not at the same place from one run to the next.
bool memoryCall(long nr) {
    return nr == SYS_mmap || nr == SYS_munmap || nr == SYS_mprotect || nr == SYS_madvise || nr == SYS_brk ||
           nr == SYS_mremap || nr == SYS_futex || nr == SYS_sched_yield;
}

struct Traced {
    std::vector<long> calls; // the save's system calls, in order, up to the kill
    bool killed = false;
    std::string trouble;
};

// Runs the editor in a traced child. With `killAt` < 0 the child runs to its end; otherwise it
// is killed on entering the save's system call number `killAt`.
Traced runTraced(const fs::path& dir, long killAt) {
    Traced t;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        t.trouble = "fork failed";
        return t;
    }
    if (pid == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(3);
        raise(SIGSTOP);
        ProbeMachine machine(dir, keys(kScript));
        machine.before[kSaveKey] = [] { mark(kSaveBegins); };
        machine.before[kSaveKey + 1] = [] { mark(kSaveEnds); };
        std::string errors;
        _exit(runEditor(machine, errors) == 0 ? 0 : 4);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFSTOPPED(status)) {
        t.trouble = "the child did not stop for the tracer";
        return t;
    }
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    bool inSave = false;
    int handOn = 0; // a signal of the child's own, handed on at the next step
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, handOn) != 0) {
            t.trouble = "PTRACE_SYSCALL failed";
            break;
        }
        handOn = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) t.trouble = "the editor ended with status " + std::to_string(status);
            return t;
        }
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            handOn = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) {
            t.trouble = "PTRACE_GET_SYSCALL_INFO failed";
            break;
        }
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
        const auto nr = static_cast<long>(info.entry.nr);
        const bool marker = nr == SYS_write && static_cast<int>(info.entry.args[0]) == -1;
        if (marker && static_cast<long>(info.entry.args[2]) == kSaveBegins) {
            inSave = true;
        } else if (marker && static_cast<long>(info.entry.args[2]) == kSaveEnds) {
            inSave = false;
        } else if (inSave && !memoryCall(nr)) {
            if (static_cast<long>(t.calls.size()) == killAt) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                t.killed = true;
                return t;
            }
            t.calls.push_back(nr);
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return t;
}

// Whether a DOS find or a shell's *.KDR would list the name.
bool listed(const std::string& name) {
    return DosFiles::isShortName(name) || fnmatch("*.[Kk][Dd][Rr]", name.c_str(), FNM_PERIOD) == 0;
}

TEST(KilledSave, AtEverySystemCallTheNameHoldsNothingOrTheWholePlate) {
    // The whole save once, untouched: its system calls and the file it makes.
    std::vector<long> calls;
    {
        test::TemporaryDirectory dir;
        seedFolder(dir.path());
        const Traced whole = runTraced(dir.path(), -1);
        if (whole.trouble.find("PTRACE") != std::string::npos || whole.trouble.find("stop") != std::string::npos)
            GTEST_SKIP() << "no ptrace here: " << whole.trouble;
        ASSERT_EQ(whole.trouble, "");
        ASSERT_EQ(readWhole(dir.path() / "KEEP.KDR"), tenLines());
        calls = whole.calls;
    }
    // Create, write, flush, close, link, unlink at the least.
    ASSERT_GE(calls.size(), 6u);

    int leftNothing = 0, leftWhole = 0, leftTemporary = 0;
    for (long k = 0; k < static_cast<long>(calls.size()); ++k) {
        SCOPED_TRACE("killed at the save's system call " + std::to_string(k) + " (number " + std::to_string(calls[k]) + ")");
        test::TemporaryDirectory dir;
        seedFolder(dir.path());
        const auto before = filesIn(dir.path());
        const Traced t = runTraced(dir.path(), k);
        ASSERT_EQ(t.trouble, "");
        ASSERT_TRUE(t.killed);
        ASSERT_EQ(t.calls, std::vector<long>(calls.begin(), calls.begin() + k)) << "the save went another way";

        const auto after = filesIn(dir.path());
        std::vector<std::string> temporaries;
        for (const auto& [name, bytes] : after) {
            if (before.count(name)) {
                EXPECT_EQ(bytes, before.at(name)) << name << " changed";
            } else if (name == "KEEP.KDR") {
                EXPECT_EQ(bytes, tenLines()) << "KEEP.KDR holds part of the plate";
                ++leftWhole;
            } else {
                EXPECT_FALSE(listed(name)) << name << " would be listed as a plate";
                temporaries.push_back(name);
            }
        }
        for (const auto& [name, bytes] : before) EXPECT_TRUE(after.count(name)) << name << " vanished";
        if (!after.count("KEEP.KDR")) ++leftNothing;
        if (!temporaries.empty()) ++leftTemporary;

        // The next start over the folder (either program's) removes what the save left.
        DiskFiles nextStart(dir.path().string());
        auto expected = after;
        for (const std::string& name : temporaries) expected.erase(name);
        EXPECT_EQ(filesIn(dir.path()), expected);
    }
    // Every outcome was met: the kills came before, during and after the naming.
    EXPECT_GT(leftNothing, 0);
    EXPECT_GT(leftWhole, 0);
    EXPECT_GT(leftTemporary, 0);
}

} // namespace
} // namespace quorvan::failure

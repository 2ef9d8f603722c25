// Several plate-editor processes saving into one folder at once never replace each other's
// files: every file holds exactly one process's plate, and every process's plate is somewhere.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "failure_support.h"
#include "support/test_state.h"

namespace quorvan::failure {
namespace {

constexpr int kProcesses = 8;
constexpr int kRounds = 4;

// Process i draws a line i + 1 pixels long, so that every plate is its own.
Bytes plateOf(int i) { return plateFile(0, {lineRecord(100, 100, static_cast<uint16_t>(101 + i), 100, 1)}); }

// All save as SAME.KDR: one succeeds, the others meet " -DISK ERR- " or " -DUP NAME- ", answer
// it and keep their plate as an UNSAVEDn.KDR at the quit request that ends their keys.
std::string scriptOf(int i) { return "Space F1 s Right*" + std::to_string(i + 1) + " e Esc F6 \"SAME\" Enter Space"; }

TEST(ParallelSaves, NoProcessReplacesAnotherOnesFile) {
    for (int round = 0; round < kRounds; ++round) {
        test::TemporaryDirectory dir;
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        std::vector<pid_t> children;
        std::fflush(nullptr);
        for (int i = 0; i < kProcesses; ++i) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(gate[1]);
                char c;
                (void)!read(gate[0], &c, 1); // all start together when the gate closes
                ProbeMachine machine(dir.path(), keys(scriptOf(i)));
                std::string errors;
                const int status = runEditor(machine, errors);
                _exit(status == 0 ? 0 : 1);
            }
            children.push_back(pid);
        }
        close(gate[0]);
        close(gate[1]);
        for (pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }

        const auto files = filesIn(dir.path());
        ASSERT_TRUE(files.count("SAME.KDR"));
        std::vector<Bytes> found;
        for (const auto& [name, bytes] : files) {
            EXPECT_TRUE(name == "SAME.KDR" || (name.size() == 12 && name.rfind("UNSAVED", 0) == 0 &&
                                                name.substr(8) == ".KDR"))
                << name;
            found.push_back(bytes);
        }
        std::vector<Bytes> plates;
        for (int i = 0; i < kProcesses; ++i) plates.push_back(plateOf(i));
        std::sort(found.begin(), found.end());
        std::sort(plates.begin(), plates.end());
        EXPECT_EQ(found, plates) << "round " << round << ": each plate exactly once";
    }
}

} // namespace
} // namespace quorvan::failure

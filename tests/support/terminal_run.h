#pragma once
// A program run with its standard error on a terminal of its own, as a user at a terminal runs
// it, for what a command shows there only (a progress line); and what the terminal shows once
// the bytes it was sent are written. The including test target defines QUORVAN_PLATE_TOOL.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/test_state.h"

namespace quorvan::test {

struct TerminalRun {
    bool ran = false;
    int status = -1;
    std::string bytes; // all the terminal was sent, as it was sent
};

// Runs plate-tool in `dir` with its standard error on a terminal of its own (a pseudo-terminal
// in raw mode, so that the bytes come as written), standard output /dev/null.
inline TerminalRun onTerminal(const TemporaryDirectory& dir, const std::vector<std::string>& arguments) {
    TerminalRun run;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    std::vector<std::string> words = {QUORVAN_PLATE_TOOL};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string where = dir.path().string();
    const pid_t pid = fork();
    if (pid == 0) {
        close(master);
        const int null = open("/dev/null", O_RDWR);
        if (chdir(where.c_str()) != 0 || null < 0) _exit(126);
        dup2(null, 0);
        dup2(null, 1);
        dup2(slave, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(slave);
    if (pid < 0) {
        close(master);
        return run;
    }
    // Read until the program and every thread of it have let go of the terminal.
    for (char buffer[4096];;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) {
            run.bytes.append(buffer, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    close(master);
    int raw_status = 0;
    waitpid(pid, &raw_status, 0);
    run.ran = WIFEXITED(raw_status);
    run.status = run.ran ? WEXITSTATUS(raw_status) : -1;
    return run;
}

// What the terminal shows once those bytes are written: a carriage return goes back to the
// start of the line and what follows overwrites it; blanks at a line's end show nothing.
inline std::vector<std::string> screenOf(const std::string& bytes) {
    std::vector<std::string> lines(1);
    size_t column = 0;
    for (const char c : bytes) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else {
            std::string& line = lines.back();
            if (column < line.size()) line[column] = c;
            else line += c;
            ++column;
        }
    }
    for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

} // namespace quorvan::test

/*
 * Starts a program with fork and execve, collects its standard output and standard error through
 * pipes, and reports how it ended. The child sets its signals, directory, file size limit and
 * descriptors before the execve, while the parent loops over the whileRunning callback, the pipes,
 * waitpid and the deadline. The wait status is decoded last.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

extern char** environ;

namespace quorvan::test {

ProgramRun runProgram(const ProgramStart& start) {
    ProgramRun run;
    // Everything the child needs is made before the fork: after it, only system calls.
    std::vector<char*> argv;
    for (const std::string& a : start.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        bool replaced = false;
        // The equals sign is part of the comparison, so a new value for HOME does not drop an
        // entry such as HOMEDIR=x.
        for (const auto& [name, value] : start.environment)
            replaced = replaced || std::strncmp(*e, (name + "=").c_str(), name.size() + 1) == 0;
        if (!replaced) environment.emplace_back(*e);
    }
    for (const auto& [name, value] : start.environment) environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    // Pointers are taken only after the last string is added, because growth of the vector could
    // move the strings.
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0) return run;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]), close(outPipe[1]);
        return run;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // Ignored signals and the signal mask survive execve, so both are reset; with SIGXFSZ
        // ignored, for instance, passing the file size limit would not end the program.
        for (const int s : {SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Status 126 marks a failed preparation and 127 a failed execve. _exit leaves without
        // flushing the stdio buffers copied from the parent.
        if (chdir(start.directory.c_str()) != 0) _exit(126);
        const rlimit limit{start.fileSizeLimit, start.fileSizeLimit};
        if (start.fileSizeLimit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        const int out = start.standardOutput.empty()
                            ? outPipe[1]
                            : open(start.standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0) _exit(126);
        dup2(out, 1);
        dup2(errPipe[1], 2);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // While the parent held these write ends, its reads would never see the end of the streams.
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        close(outPipe[0]), close(errPipe[0]);
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(start.seconds);
    bool handled = !start.whileRunning;
    int open = 2;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* into[2] = {&run.out, &run.errors};
    int raw = 0;
    bool ended = false;
    while (!ended) {
        if (!handled) handled = start.whileRunning(pid);
        // Waiting at most a millisecond keeps the callback and the deadline served while the
        // program is silent.
        if (open > 0 && poll(fds, 2, 1) > 0) {
            for (int k = 0; k < 2; ++k) {
                if (fds[k].fd < 0 || fds[k].revents == 0) continue;
                char buffer[4096];
                const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
                if (n > 0) {
                    into[k]->append(buffer, static_cast<size_t>(n));
                } else {
                    close(fds[k].fd);
                    // poll passes over a negative descriptor, so a finished stream is not reported
                    // again.
                    fds[k].fd = -1;
                    --open;
                }
            }
        } else if (open == 0) {
            usleep(1000);
        }
        // The end is normally looked for once both streams are finished. While the callback has
        // yet to return true it is looked for each turn, so the callback is not called for a
        // process already reaped.
        if (open == 0 || !handled) ended = waitpid(pid, &raw, WNOHANG) == pid;
        if (!ended && std::chrono::steady_clock::now() > deadline) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &raw, 0);
            ended = true;
        }
    }
    for (auto& fd : fds) {
        // What is left in the pipes after the end.
        for (char buffer[4096]; fd.fd >= 0;) {
            const ssize_t n = read(fd.fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fd.fd);
                fd.fd = -1;
            } else {
                into[&fd - fds]->append(buffer, static_cast<size_t>(n));
            }
        }
    }
    // An exit with code 3 gives status 3 and signal 0; an end by SIGKILL gives status -1 and
    // signal 9.
    run.exited = WIFEXITED(raw);
    run.status = run.exited ? WEXITSTATUS(raw) : -1;
    run.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    return run;
}

} // namespace quorvan::test

#pragma once
// How far a command that works on many plates has come, on one line of standard error that is
// rewritten in place: "plate-tool: render: 1234 of 20000 plates drawn". Only when standard
// error is a terminal: a pipe or a log gets nothing of it, byte for byte what it got without.
// The line is written at the start of each phase and then at most ten times a second, by a
// thread of its own, and cleared at the end, so that the lines said after it stand alone.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace quorvan {

class Progress {
public:
    // `command` names the line ("render"); `fd` is where it goes (standard error), shown only
    // when that is a terminal.
    explicit Progress(std::string command, int fd = 2);
    ~Progress() { finish(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // A phase of `total` items, said as "N of TOTAL " + `what` ("plates drawn"), from 0 done.
    void start(const std::string& what, size_t total);
    // One more item done: from any thread, and nothing but a count.
    void advance() { done_.fetch_add(1, std::memory_order_relaxed); }
    // Clears the line until the next phase starts, so that a line said meanwhile stands alone.
    void pause();
    // Clears the line and ends the thread; the last thing before the command says its lines.
    void finish();

private:
    void show(); // with lock_ held
    void tick();

    std::string command_;
    int fd_;
    bool shown_; // standard error is a terminal
    std::atomic<size_t> done_{0};
    std::mutex lock_;
    std::condition_variable wake_;
    std::string what_;
    size_t total_ = 0;
    bool stopping_ = false;
    bool paused_ = false;
    size_t written_ = 0;     // characters of the line on the terminal now
    std::string lastLine_;   // the line written last, not written again unchanged
    std::thread ticker_;
};

} // namespace quorvan

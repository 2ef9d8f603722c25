#include "tools/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>

namespace quorvan {

namespace {

// Ten lines a second at most: quick enough to watch, few enough not to slow the terminal.
constexpr auto kBetweenLines = std::chrono::milliseconds(100);

void writeAll(int fd, const std::string& text) {
    const char* at = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // a terminal that takes no more gets no more
        at += n;
        left -= static_cast<size_t>(n);
    }
}

} // namespace

Progress::Progress(std::string command, int fd) : command_(std::move(command)), fd_(fd), shown_(isatty(fd) == 1) {}

void Progress::start(const std::string& what, size_t total) {
    if (!shown_) return;
    const std::lock_guard<std::mutex> hold(lock_);
    if (stopping_) return;
    what_ = what;
    total_ = total;
    paused_ = false;
    done_.store(0, std::memory_order_relaxed);
    show();
    if (!ticker_.joinable()) {
        try {
            ticker_ = std::thread([this] { tick(); });
        } catch (const std::system_error&) {
            // No thread to be had: the line stays as it was first written, and is cleared.
        }
    }
}

void Progress::show() {
    if (paused_) return;
    const std::string line = "plate-tool: " + command_ + ": " + std::to_string(done_.load(std::memory_order_relaxed)) +
                             " of " + std::to_string(total_) + " " + what_;
    if (line == lastLine_) return;
    // Back to the line's start, the new line over the old, and blanks over what is left of it.
    std::string text = "\r" + line;
    if (line.size() < written_) text += std::string(written_ - line.size(), ' ') + "\r" + line;
    writeAll(fd_, text);
    written_ = std::max(written_, line.size());
    lastLine_ = line;
}

void Progress::tick() {
    std::unique_lock<std::mutex> hold(lock_);
    auto next = std::chrono::steady_clock::now() + kBetweenLines;
    while (!wake_.wait_until(hold, next, [this] { return stopping_; })) {
        show();
        next = std::chrono::steady_clock::now() + kBetweenLines;
    }
}

void Progress::pause() {
    if (!shown_) return;
    const std::lock_guard<std::mutex> hold(lock_);
    paused_ = true;
    if (written_ > 0) writeAll(fd_, "\r" + std::string(written_, ' ') + "\r");
    written_ = 0;
    lastLine_.clear();
}

void Progress::finish() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (stopping_) return;
        stopping_ = true;
    }
    wake_.notify_all();
    if (ticker_.joinable()) ticker_.join();
    if (written_ > 0) writeAll(fd_, "\r" + std::string(written_, ' ') + "\r");
    written_ = 0;
}

} // namespace quorvan

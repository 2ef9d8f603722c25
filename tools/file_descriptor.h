#pragma once
// An open file descriptor, closed when it goes out of scope, and how a failed call on one is
// told to the user.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace quorvan {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes it now; the errno of a failed close, or 0.
    int close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// The system's text for an errno, starting in lower case to stand after "cannot ...: ".
inline std::string systemReason(int error) {
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

} // namespace quorvan

/*
 * Finds the lock file's path beside the site and takes an exclusive flock on it: one try that does
 * not block, then a blocking one if the caller agreed to wait. The lock goes with the open
 * descriptor kept in file_, so closing that gives it up.
 */
#include "tools/publish/site_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/quoted_name.h"

namespace quorvan {

namespace fs = std::filesystem;

std::string siteLockPath(const std::string& site) {
    fs::path target = fs::path(site).lexically_normal();
    // A trailing slash leaves the last part empty: "out/site/" steps back to "out/site", so both
    // spellings give "out/.site.lock" and contend for one lock.
    if (target.filename().empty()) target = target.parent_path();
    const std::string name = "." + target.filename().string() + ".lock";
    return target.has_parent_path() ? (target.parent_path() / name).string() : name;
}

std::string SiteLock::take(const std::string& site, bool wait, const Say& say) {
    const std::string path = siteLockPath(site);
    const std::string cannot = "cannot take the lock " + quotedName(path) + " of " + quotedName(site) + ": ";
    // Made if missing, never followed if it is a link, and never waited on if it is a FIFO.
    file_.emplace(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (file_->get() < 0) return cannot + (errno == ELOOP ? "it is a symbolic link" : systemReason(errno));
    struct stat info {};
    if (::fstat(file_->get(), &info) != 0) return cannot + systemReason(errno);
    if (!S_ISREG(info.st_mode)) return cannot + "it is not a regular file";
    if (::flock(file_->get(), LOCK_EX | LOCK_NB) == 0) return "";
    // EWOULDBLOCK alone means that the lock is held elsewhere; other errors are failures, not a
    // reason to wait.
    if (errno != EWOULDBLOCK) return cannot + systemReason(errno);
    if (!wait) return "another publish into " + quotedName(site) + " is at work (it holds " + quotedName(path) + "): no site made";
    say("waiting for the other publish into " + quotedName(site) + " to end");
    // A signal handler can interrupt the blocking call with EINTR, so it is tried again.
    while (::flock(file_->get(), LOCK_EX) != 0)
        if (errno != EINTR) return cannot + systemReason(errno);
    return "";
}

} // namespace quorvan

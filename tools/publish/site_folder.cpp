#include "tools/publish/site_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/quoted_name.h"
#include "tools/file_descriptor.h"
#include "tools/output_file.h"
#include "tools/parallel.h"

namespace quorvan {

namespace fs = std::filesystem;

SiteFolder::SiteFolder(const std::string& site) : site_(site) {
    fs::path target = fs::path(site).lexically_normal();
    if (target.filename().empty()) target = target.parent_path();
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string pattern = (parent / ("." + target.filename().string() + ".publish-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        error_ = "cannot make a folder beside " + quotedName(site) + ": " + systemReason(errno);
        return;
    }
    // mkdtemp makes the folder for its owner alone; a site is for everyone to read.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(pattern.c_str(), 0777 & ~mask);
    path_ = pattern;
    removeFolderOnInterrupt(path_);
}

SiteFolder::~SiteFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    forgetFolderOnInterrupt(path_);
}

namespace {

// Removes each of `paths` with all it holds, `jobs` at a time.
void removeAll(const std::vector<fs::path>& paths, unsigned jobs) {
    forEach(paths.size(), jobs, [&](size_t i) {
        std::error_code ignored;
        fs::remove_all(paths[i], ignored);
    }, [](size_t, const std::string&) {});
}

// Removes a site: the folders of its folders side by side (the plates' folders, where most of
// its files are), then what is left.
void removeSite(const fs::path& top, unsigned jobs) {
    std::vector<fs::path> inner;
    std::error_code failed;
    for (const auto& entry : fs::directory_iterator(top, failed))
        if (entry.is_directory(failed) && !entry.is_symlink(failed))
            for (const auto& below : fs::directory_iterator(entry.path(), failed))
                if (below.is_directory(failed) && !below.is_symlink(failed)) inner.push_back(below.path());
    removeAll(inner, jobs);
    std::vector<fs::path> outer;
    for (const auto& entry : fs::directory_iterator(top, failed)) outer.push_back(entry.path());
    removeAll(outer, jobs);
    std::error_code ignored;
    fs::remove_all(top, ignored);
}

} // namespace

std::string SiteFolder::putInPlace(unsigned jobs) {
    // Every file of the new site on the disk before its name is: a crash then leaves the old
    // site or the whole new one.
    const int folder = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = folder >= 0 && ::syncfs(folder) == 0;
    const int syncError = errno;
    if (folder >= 0) ::close(folder);
    if (!synced) return "cannot write the new site beside " + quotedName(site_) + ": " + systemReason(syncError);
    struct stat there {};
    if (::lstat(site_.c_str(), &there) == 0) {
        if (!S_ISDIR(there.st_mode)) return quotedName(site_) + " is not a folder";
        if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, site_.c_str(), RENAME_EXCHANGE) != 0)
            return "cannot put the new site in place of " + quotedName(site_) + ": " + systemReason(errno);
        sayWhenInterrupted("plate-tool: publish interrupted: the new site is in place in " + quotedName(site_));
        // The old site is where the new one was made: it goes with this folder.
        removeSite(path_, jobs);
    } else if (std::rename(path_.c_str(), site_.c_str()) != 0) {
        return "cannot name the new site " + quotedName(site_) + ": " + systemReason(errno);
    }
    forgetFolderOnInterrupt(path_);
    path_.clear();
    return "";
}

std::string linkOrCopy(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) == 0) return "";
    // A name already there is never written through: the copy is a new file too.
    if (errno == EEXIST) return systemReason(errno);
    std::string bytes;
    if (!readSiteFile(from, bytes)) return "cannot be read";
    return writeSiteFile(to, bytes);
}

bool readSiteFile(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (read) bytes.resize(static_cast<size_t>(info.st_size));
    for (size_t have = 0; read && have < bytes.size();) {
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR) continue;
        read = n > 0;
        have += read ? static_cast<size_t>(n) : 0;
    }
    ::close(fd);
    return read;
}

std::string writeSiteFile(const std::string& path, std::string_view bytes) {
    // A new file, never one there before: nothing is written through a link into the site before.
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.get() < 0) return systemReason(errno);
    OutputStream out(file.get());
    if (!out.write(bytes)) return systemReason(out.error());
    if (const int error = file.close(); error != 0) return systemReason(error);
    return "";
}

std::string SiteFolder::named(const std::string& relative) const {
    std::string site = site_;
    while (site.size() > 1 && site.back() == '/') site.pop_back();
    return quotedName(site + "/" + relative);
}

std::string SiteFolder::write(const std::string& relative, std::string_view bytes) const {
    const std::string failed = writeSiteFile(file(relative), bytes);
    return failed.empty() ? "" : "cannot write " + named(relative) + ": " + failed;
}

} // namespace quorvan

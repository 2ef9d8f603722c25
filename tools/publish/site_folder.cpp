#include "tools/publish/site_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/quoted_name.h"
#include "tools/input_file.h"

namespace quorvan {

namespace fs = std::filesystem;

namespace {

std::string reasonFor(int error) {
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

} // namespace

SiteFolder::SiteFolder(const std::string& site) : site_(site) {
    fs::path target = fs::path(site).lexically_normal();
    if (target.filename().empty()) target = target.parent_path();
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string pattern = (parent / ("." + target.filename().string() + ".publish-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        error_ = "cannot make a folder beside " + quotedName(site) + ": " + reasonFor(errno);
        return;
    }
    // mkdtemp makes the folder for its owner alone; a site is for everyone to read.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(pattern.c_str(), 0777 & ~mask);
    path_ = pattern;
}

SiteFolder::~SiteFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::string SiteFolder::putInPlace() {
    // Every file of the new site on the disk before its name is: a crash then leaves the old
    // site or the whole new one.
    const int folder = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = folder >= 0 && ::syncfs(folder) == 0;
    const int syncError = errno;
    if (folder >= 0) ::close(folder);
    if (!synced) return "cannot write the new site beside " + quotedName(site_) + ": " + reasonFor(syncError);
    struct stat there {};
    if (::lstat(site_.c_str(), &there) == 0) {
        if (!S_ISDIR(there.st_mode)) return quotedName(site_) + " is not a folder";
        if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, site_.c_str(), RENAME_EXCHANGE) != 0)
            return "cannot put the new site in place of " + quotedName(site_) + ": " + reasonFor(errno);
        // The old site is where the new one was made: it goes with this folder.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    } else if (std::rename(path_.c_str(), site_.c_str()) != 0) {
        return "cannot name the new site " + quotedName(site_) + ": " + reasonFor(errno);
    }
    path_.clear();
    return "";
}

bool linkOrCopy(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) == 0) return true;
    std::error_code failed;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, failed);
}

bool writeSiteFile(const std::string& path, std::string_view bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace quorvan

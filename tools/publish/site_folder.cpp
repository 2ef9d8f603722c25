#include "tools/publish/site_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/quoted_name.h"
#include "tools/file_descriptor.h"
#include "tools/output_file.h"
#include "tools/parallel.h"
#include "tools/progress.h"

namespace quorvan {

namespace fs = std::filesystem;

namespace {

// A file's sync mostly waits for the disk, one flush after another; the disk is given many at
// once, for its journal to take them together, and no core waits for it meanwhile.
constexpr unsigned kSyncedAtOnce = 64;

} // namespace

// The files written into the site, each already on its way to the disk, synced a few thousand
// files behind the writing, by threads of their own, and the rest once the site is whole. A sync
// of each as it is written would wait for the disk while other files are still being made in
// its folder, and on some file systems hold up their making too; files written a while before
// are in folders done with.
class SiteSyncer {
public:
    explicit SiteSyncer(const std::string& top) : top_(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        try {
            for (unsigned t = 0; t < kSyncedBehind; ++t) behind_.emplace_back([this] { syncBehind(); });
        } catch (const std::system_error&) {
            // Fewer threads, or none: what they would have synced is synced at the end.
        }
    }
    ~SiteSyncer() { stopBehind(); }
    SiteSyncer(const SiteSyncer&) = delete;
    SiteSyncer& operator=(const SiteSyncer&) = delete;

    // The file `relative` of the site, written.
    void add(const std::string& relative) {
        bool behind = false;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (written_.empty() || written_.back().size() + relative.size() + 1 > kChunk) written_.emplace_back().reserve(kChunk);
            written_.back().append(relative).push_back('\0');
            behind = ++files_ - synced_ > kLag;
        }
        if (behind) more_.notify_one();
    }

    // Every file written on the disk: the errno of the first sync that failed, or 0.
    int finish(Progress* progress) {
        stopBehind();
        std::vector<const char*> files;
        for (size_t c = syncedChunk_; c < written_.size(); ++c)
            for (size_t at = c == syncedChunk_ ? syncedAt_ : 0; at < written_[c].size(); at = written_[c].find('\0', at) + 1)
                files.push_back(written_[c].c_str() + at);
        if (progress != nullptr) progress->start("files on the disk", files.size());
        forEach(files.size(), kSyncedAtOnce, [&](size_t i) {
            sync(files[i]);
            if (progress != nullptr) progress->advance();
        }, [&](size_t, const std::string&) { fail(ENOMEM); });
        written_.clear();
        return failed_;
    }

private:
    // The files kept this far behind the writing are synced while it goes on.
    static constexpr size_t kLag = 16384;
    // Their paths are kept in chunks of this many bytes: neither copied as they grow nor held
    // at twice their size.
    static constexpr size_t kChunk = 1 << 20;
    static constexpr unsigned kSyncedBehind = 2;

    void syncBehind() {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            more_.wait(hold, [this] { return stopping_ || files_ - synced_ > kLag; });
            if (stopping_) return;
            if (syncedAt_ == written_[syncedChunk_].size()) ++syncedChunk_, syncedAt_ = 0;
            const std::string& chunk = written_[syncedChunk_];
            const size_t end = chunk.find('\0', syncedAt_);
            const std::string path = chunk.substr(syncedAt_, end - syncedAt_);
            syncedAt_ = end + 1;
            ++synced_;
            hold.unlock();
            sync(path.c_str());
            hold.lock();
        }
    }
    void stopBehind() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        more_.notify_all();
        for (std::thread& t : behind_) t.join();
        behind_.clear();
    }
    void sync(const char* relative) {
        const Descriptor file(::openat(top_.get(), relative, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (file.get() < 0 || ::fdatasync(file.get()) != 0) fail(errno);
    }
    void fail(int error) {
        int none = 0;
        failed_.compare_exchange_strong(none, error);
    }

    const Descriptor top_;
    std::mutex lock_;
    std::condition_variable more_;
    // Their paths in the site, each ended by a NUL: held lean, a set's million names.
    std::vector<std::string> written_;
    size_t files_ = 0; // in written_
    size_t synced_ = 0, syncedChunk_ = 0, syncedAt_ = 0; // the first of them not yet synced, and where its path begins
    bool stopping_ = false;
    std::vector<std::thread> behind_;
    std::atomic<int> failed_{0};
};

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
    syncer_ = std::make_unique<SiteSyncer>(path_);
}

SiteFolder::~SiteFolder() {
    syncer_.reset(); // what it syncs goes with the folder
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    forgetFolderOnInterrupt(path_);
}

std::string SiteFolder::named(const std::string& relative) const {
    std::string site = site_;
    while (site.size() > 1 && site.back() == '/') site.pop_back();
    return quotedName(site + "/" + relative);
}

std::string SiteFolder::writeNew(const std::string& relative, const OutputProducer& produce) const {
    // A new file, never one there before: nothing is written through a link into the site before.
    const int fd = ::open(file(relative).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return systemReason(errno);
    OutputStream out(fd);
    std::string failure;
    try {
        failure = produce(out);
    } catch (const std::bad_alloc&) {
        failure = "out of memory";
    }
    if (out.failed()) failure = systemReason(out.error());
    // On its way to the disk now, waited for once the site is whole.
    if (failure.empty()) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (::close(fd) != 0 && failure.empty()) failure = systemReason(errno);
    if (failure.empty()) syncer_->add(relative);
    return failure;
}

std::string SiteFolder::write(const std::string& relative, const OutputProducer& produce) const {
    const std::string failure = writeNew(relative, produce);
    return failure.empty() ? "" : "cannot write " + named(relative) + ": " + failure;
}

std::string SiteFolder::write(const std::string& relative, std::string_view bytes) const {
    return write(relative, [bytes](OutputStream& out) {
        out.write(bytes);
        return std::string();
    });
}

std::string SiteFolder::linkOrCopy(const std::string& from, const std::string& relative) const {
    if (::link(from.c_str(), file(relative).c_str()) == 0) {
        // The same file as one the build made, maybe not yet on the disk itself.
        syncer_->add(relative);
        return "";
    }
    // A name already there is never written through: the copy is a new file too.
    if (errno == EEXIST) return systemReason(errno);
    std::string bytes;
    if (!readSiteFile(from, bytes)) return "cannot be read";
    return writeNew(relative, [&bytes](OutputStream& out) {
        out.write(bytes);
        return std::string();
    });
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

// The folders of the site at `top`, `top` among them; a link is not followed.
std::vector<std::string> foldersOf(const std::string& top) {
    std::vector<std::string> folders = {top};
    for (size_t next = 0; next < folders.size(); ++next) {
        DIR* dir = opendir(folders[next].c_str());
        if (dir == nullptr) continue;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat info {};
            const bool folder = entry->d_type == DT_DIR ||
                                (entry->d_type == DT_UNKNOWN && fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                                 S_ISDIR(info.st_mode));
            if (folder) folders.push_back(folders[next] + "/" + name);
        }
        closedir(dir);
    }
    return folders;
}

// Every folder of the site at `top` on the disk (the names in it), `kSyncedAtOnce` at a time.
// The errno of the first that failed, or 0.
int syncFolders(const std::string& top) {
    const std::vector<std::string> folders = foldersOf(top);
    std::atomic<int> failed{0};
    auto fail = [&failed](int error) {
        int none = 0;
        failed.compare_exchange_strong(none, error);
    };
    forEach(folders.size(), kSyncedAtOnce, [&](size_t i) {
        const Descriptor folder(::open(folders[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() < 0 || ::fsync(folder.get()) != 0) fail(errno);
    }, [&](size_t, const std::string&) { fail(ENOMEM); });
    return failed;
}

// The folder that holds `path` on the disk (the name of what was renamed there).
void syncFolderOf(const std::string& path) {
    fs::path parent = fs::path(path).lexically_normal();
    if (parent.filename().empty()) parent = parent.parent_path();
    parent = parent.has_parent_path() ? parent.parent_path() : fs::path(".");
    const Descriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
}

} // namespace

std::string SiteFolder::putInPlace(unsigned jobs, Progress* progress) {
    // Every file and folder of the new site on the disk before its name is: a crash then leaves
    // the old site or the whole new one.
    int error = syncer_->finish(progress);
    if (error == 0) error = syncFolders(path_);
    if (error != 0) return "cannot write the new site beside " + quotedName(site_) + ": " + systemReason(error);
    struct stat there {};
    if (::lstat(site_.c_str(), &there) == 0) {
        if (!S_ISDIR(there.st_mode)) return quotedName(site_) + " is not a folder";
        if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, site_.c_str(), RENAME_EXCHANGE) != 0)
            return "cannot put the new site in place of " + quotedName(site_) + ": " + systemReason(errno);
        syncFolderOf(site_);
        sayWhenInterrupted("plate-tool: publish interrupted: the new site is in place in " + quotedName(site_));
        // The old site is where the new one was made: it goes with this folder.
        removeSite(path_, jobs);
    } else if (std::rename(path_.c_str(), site_.c_str()) != 0) {
        return "cannot name the new site " + quotedName(site_) + ": " + systemReason(errno);
    } else {
        syncFolderOf(site_);
    }
    forgetFolderOnInterrupt(path_);
    path_.clear();
    return "";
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

} // namespace quorvan

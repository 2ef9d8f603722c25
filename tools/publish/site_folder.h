#pragma once
// The site is made in a folder of its own beside SITE_DIR and put in its place only when it is
// whole: a reader of SITE_DIR sees the old site or the new one, never half of one, and after a
// crash the old one or the whole new one.
//
// So every file the site writes is on the disk before the site is put in place: each is started
// on its way there as it is closed and synced once, some thousands of files behind the writing
// while it goes on and the rest once the site is whole (many at a time: a sync waits for the
// disk, not for a core), then each folder once. Only the site's own files are waited for, never
// the whole file system's. The files taken from a site before (hard links) were on the disk when
// that site was put in place.
#include <memory>
#include <string>
#include <string_view>

#include "tools/output_file.h"

namespace quorvan {

class Progress;
class SiteSyncer;

class SiteFolder {
public:
    // A new, empty folder beside `site` (".NAME.publish-XXXXXX"), removed by SIGINT, SIGTERM
    // and SIGHUP too until it is put in place. Check ok() and error().
    explicit SiteFolder(const std::string& site);
    // Removes the folder unless it was put in place.
    ~SiteFolder();
    SiteFolder(const SiteFolder&) = delete;
    SiteFolder& operator=(const SiteFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    std::string file(const std::string& relative) const { return path_ + "/" + relative; }
    // The file `relative` as a message names it: by its place in SITE_DIR, quoted.
    std::string named(const std::string& relative) const;

    // Writes what `produce` makes to the new file `relative` of the site, never one there
    // before (nothing is written through a link into a site before; the site's files need no
    // temporary of their own, as the site is put in place whole). "" or the line that says why
    // not, naming the file by its place in SITE_DIR ("cannot write 'site/index.json': no space
    // left on device"). Safe to call from several threads at once.
    std::string write(const std::string& relative, const OutputProducer& produce) const;
    // The same of `bytes`.
    std::string write(const std::string& relative, std::string_view bytes) const;
    // `from` as the site's new file `relative`: a hard link, or a copy where links cannot be
    // made. "" or the reason it could not be made.
    std::string linkOrCopy(const std::string& from, const std::string& relative) const;

    // Puts the folder in the site's place: once every file written is on the disk (each counted
    // on `progress`), and then each folder, exchanged with the site there in one step (the folder holding it then on the
    // disk), which is then removed (`jobs` folders at a time), or renamed to it when there is
    // none. "" or the reason it failed (the old site is then as it was).
    std::string putInPlace(unsigned jobs, Progress* progress = nullptr);

private:
    // Writes what `produce` makes to the new file `relative`: "" or the reason it could not.
    std::string writeNew(const std::string& relative, const OutputProducer& produce) const;
    std::string site_, path_, error_;
    std::unique_ptr<SiteSyncer> syncer_;
};

// The whole of one of the site's own files (a picture it made) into `bytes`; false when it cannot
// be read.
bool readSiteFile(const std::string& path, std::string& bytes);

} // namespace quorvan

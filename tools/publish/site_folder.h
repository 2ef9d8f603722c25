#pragma once
// The site is made in a folder of its own beside SITE_DIR and put in its place only when it is
// whole: a reader of SITE_DIR sees the old site or the new one, never half of one.
#include <string>
#include <string_view>

namespace quorvan {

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
    // Writes the new file `relative` (writeSiteFile): "" or the line that says why it could not
    // be, naming it ("cannot write 'site/index.json': no space left on device").
    std::string write(const std::string& relative, std::string_view bytes) const;

    // Puts the folder in the site's place: its files synced to the disk, then exchanged with the
    // site there in one step, which is then removed (`jobs` folders at a time), or renamed to it
    // when there is none. "" or the reason it failed (the old site is then as it was).
    std::string putInPlace(unsigned jobs);

private:
    std::string site_, path_, error_;
};

// `to`, a new file, as the same file as `from` (a hard link), or a copy of it where links cannot
// be made: "" or the reason it could not be made.
std::string linkOrCopy(const std::string& from, const std::string& to);

// The whole of one of the site's own files (a picture it made) into `bytes`; false when it cannot
// be read.
bool readSiteFile(const std::string& path, std::string& bytes);

// Writes `bytes` to a new file `path` (the site's files need no writer of their own: the site
// is put in place whole): "" or the reason it could not be written ("no space left on device").
std::string writeSiteFile(const std::string& path, std::string_view bytes);

} // namespace quorvan

#pragma once
// A folder of outside input whose index names its files (the site before, the previous set's
// site): a path from the index is opened beneath the folder one part at a time, never following
// a symbolic link, and only a regular file is read or linked. A link planted there, a FIFO or a
// device named by the index, a path out of the folder: each is a file that is not there.
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "tools/file_descriptor.h"

namespace quorvan {

// A file of the folder as read: at most the bytes asked for, or why it could not be.
struct OutsideFile {
    std::string bytes;   // all of them
    bool longer = false; // it holds more than were asked for, and `bytes` none
    std::string reason;  // "" when read; else "is a symbolic link", "is a FIFO (named pipe)" ...
    bool ok() const { return reason.empty(); }
};

class OutsideFolder {
public:
    // The folder at `path` as the user named it (a link there is the user's word, and followed).
    explicit OutsideFolder(const std::string& path);
    OutsideFolder(const OutsideFolder&) = delete;
    OutsideFolder& operator=(const OutsideFolder&) = delete;

    const std::string& path() const { return path_; }
    // A file of it by its path there, as a message names it.
    std::string named(const std::string& relative) const { return path_ + "/" + relative; }

    // The regular file at `relative` (a plain relative path), when it holds at most `most` bytes.
    OutsideFile read(const std::string& relative, std::size_t most) const;
    // The regular file at `relative`, opened for reading: its descriptor (the caller's to
    // close), or -1 and `reason` why not ("is a symbolic link" ...).
    int openFile(const std::string& relative, std::string& reason) const;
    // Whether anything at all is at `relative` (a link too, not followed).
    bool holds(const std::string& relative) const;
    // The regular file at `relative` as the new file `to` as well: a hard link, or a copy where
    // the file system makes none. False, and nothing at `to`, when it is no such file.
    bool linkInto(const std::string& relative, const std::string& to) const;

private:
    std::string path_;
    Descriptor folder_;
};

} // namespace quorvan

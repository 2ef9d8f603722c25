/*
 * Applies the DOS name rules before and after asking the folder behind it for listings and new
 * files. findFirst takes the whole listing at once, filters it and keeps it, and findNext only
 * hands out the next kept name, so a file made in between is not seen until another findFirst. The
 * caller's transfer area must be set before findFirst and stay alive while finds go on.
 */
#include "platform/dos_files.h"

#include <algorithm>
#include <cstring>

namespace quorvan {

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool isNameCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the terminating zero, so a zero character inside a name has to be ruled
    // out separately.
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

// '*' matches any run of characters, '?' any one; letters match in either case.
bool wildcardMatch(const char* name, const char* pattern) {
    if (*pattern == '\0') return *name == '\0';
    // The star first stands for nothing, then takes one character and tries again: "*B" against
    // "AB" fails on "AB", drops the A and matches. This comes before the test for an ended name so
    // that "A*" matches "A".
    if (*pattern == '*') return wildcardMatch(name, pattern + 1) || (*name && wildcardMatch(name + 1, pattern));
    if (*name == '\0') return false;
    if (*pattern != '?' && upper(*pattern) != upper(*name)) return false;
    return wildcardMatch(name + 1, pattern + 1);
}

} // namespace

bool DosFiles::isShortName(const std::string& name) {
    // The split is at the first point, so a second one, as in "A.B.C", lands in the extension and
    // is refused there.
    size_t point = name.find('.');
    std::string base = name.substr(0, point);
    std::string extension = point == std::string::npos ? "" : name.substr(point + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
    if (point != std::string::npos && extension.empty()) return false;
    return std::all_of(base.begin(), base.end(), isNameCharacter) &&
           std::all_of(extension.begin(), extension.end(), isNameCharacter);
}

bool DosFiles::matchesPattern(const std::string& name, const std::string& pattern) {
    if (wildcardMatch(name.c_str(), pattern.c_str())) return true;
    // As DOS reads "*.*", a name without an extension matches a pattern that ends in ".*".
    if (name.find('.') == std::string::npos && pattern.size() >= 2 &&
        pattern.compare(pattern.size() - 2, 2, ".*") == 0)
        return wildcardMatch(name.c_str(), pattern.substr(0, pattern.size() - 2).c_str());
    return false;
}

bool DosFiles::findFirst(const char* pattern) {
    // Cleared before the checks, so after a failed findFirst findNext fails too instead of going
    // on with an older list.
    found_.clear();
    foundNext_ = 0;
    if (!directoryOpen() || transferArea_ == nullptr) return false;
    for (std::string& name : regularFileNames())
        if (isShortName(name) && matchesPattern(name, pattern)) found_.push_back(std::move(name));
    if (!hasOwnOrder()) std::sort(found_.begin(), found_.end());
    return putFoundName();
}

bool DosFiles::findNext() { return putFoundName(); }

bool DosFiles::putFoundName() {
    if (transferArea_ == nullptr || foundNext_ >= found_.size()) return false;
    const std::string& name = found_[foundNext_++];
    uint8_t* field = transferArea_ + kFindRecordNameOffset;
    // Zeroing the field first clears a longer earlier name and ends this one; an 8.3 name has at
    // most 8 + 1 + 3 = 12 characters and fits.
    std::memset(field, 0, kFindRecordNameSize);
    std::memcpy(field, name.data(), std::min<size_t>(name.size(), kFindRecordNameSize - 1));
    return true;
}

bool DosFiles::createFile(const char* name, uint16_t& handle) {
    if (!directoryOpen()) return false;
    std::string upperName(name);
    for (char& c : upperName) c = upper(c);
    if (!isShortName(upperName)) return false;
    return createNewFile(upperName, handle);
}

} // namespace quorvan

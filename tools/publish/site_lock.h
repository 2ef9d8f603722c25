#pragma once
// One publish into a SITE_DIR at a time. Two at once would each make a site and put it in
// place over the other's; one that reads the site before while the other replaces it would
// take files that are going. So a publish holds a lock from before it reads what SITE_DIR holds
// until its site is in place: flock on a file beside it, ".NAME.lock", made when it is missing
// and left there (a lock file removed while another publish waits on it would let a third one
// in beside that one).
#include <optional>
#include <string>

#include "tools/file_descriptor.h"
#include "tools/publish/publish.h"

namespace quorvan {

// The lock file of the site `site`, beside it.
std::string siteLockPath(const std::string& site);

class SiteLock {
public:
    // Takes the lock of `site`: when another publish holds it, waits for it (saying once that it
    // waits) or, unless `wait`, does not. "" once held, else the line that says why not.
    std::string take(const std::string& site, bool wait, const Say& say);

private:
    std::optional<Descriptor> file_;
};

} // namespace quorvan

#pragma once
// The booklets a published set gets (the whole set, each airport, the other plates), what
// goes into each, and their making: each taken from the site before when it was made of the
// same.
#include <string>
#include <vector>

#include "tools/publish/booklet.h"
#include "tools/publish/publish.h"
#include "tools/publish/site_before.h"
#include "tools/publish/site_files.h"
#include "tools/publish/site_folder.h"
#include "tools/publish/site_model.h"

namespace quorvan {

// A booklet to make: its path in the site, what it says of itself, its plates, and its key.
struct Booklet {
    std::string path;
    BookletDescription description;
    std::vector<BookletAirport> airports;
    std::vector<const SetPlate*> plates;
    BookletKey key;
};

// The set's booklets, their pictures those of the new site; none when it has no sound plate.
std::vector<Booklet> planBooklets(const SetModel& set, const PublishOptions& options);

// The PDF of the plate `index` alone: a sheet for each of its pictures, in the paper colours
// whatever the site's, beside its page. The same plates and pages, the same PDF: one is made
// again whenever its page is.
Booklet plateBooklet(const SetModel& set, size_t index, const PublishOptions& options);

// Makes the booklet, or takes it from the site before when its key is the same there (`ready`:
// when each of its plates' pictures is there, if not all are yet: with the plate's place in the
// set). "" or why it could not be made.
std::string makeBooklet(const Booklet& booklet, const SetModel& set, const SiteBefore& before, const SiteFolder& site,
                        const std::function<void(size_t plate)>& ready = {});

} // namespace quorvan

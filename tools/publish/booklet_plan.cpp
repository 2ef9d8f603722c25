/*
 * Turns a set into descriptions of its booklets, then makes each one or takes it over from the
 * site before. Planning fills in title, airports and plates first, then the set's dates, paper and
 * colours, and last the key, which is a hash over those. Making compares that key with the earlier
 * one for the same path and writes the PDF only when it cannot be taken. Booklets hold pointers
 * into the set's plates, so the set must stay alive and its plate vector unmoved until they are
 * made.
 */
#include "tools/publish/booklet_plan.h"

#include <ctime>

#include "format/plate_format.h"
#include "platform/version.h"
#include "tools/publish/published_index.h"
#include "tools/publish/sha256.h"
#include "tools/publish/site_pages.h"
#include "tools/source_date.h"

namespace quorvan {

namespace {

// The PDF date of the moment: SOURCE_DATE_EPOCH, else the effective day's beginning.
std::string pdfDate(const std::string& effective) {
    if (const auto epoch = sourceDateEpoch()) {
        std::tm utc{};
        gmtime_r(&*epoch, &utc);
        char text[32];
        std::strftime(text, sizeof text, "D:%Y%m%d%H%M%SZ", &utc);
        return text;
    }
    // Cuts YYYY-MM-DD by position, so "2027-01-28" gives "D:20270128000000Z"; a text shorter than
    // eight characters would make substr throw. Using the effective day and not the clock keeps
    // the key, which includes this date, the same from one run to the next.
    return "D:" + effective.substr(0, 4) + effective.substr(5, 2) + effective.substr(8, 2) + "000000Z";
}

// The key of a booklet: all that goes into it. The same key, the same booklet.
std::string bookletKey(const BookletDescription& d, const std::vector<BookletAirport>& airports,
                       const std::vector<const SetPlate*>& plates) {
    // The version is part of the key, so a new version of the program makes every booklet anew.
    std::string key = std::string(kGeneratorPrefix) + QUORVAN_VERSION + "\n" + d.title + "\n" + d.subject + "\n" +
                      d.setTitle + "\n" + d.effective + "\n" + d.until + "\n" + d.cycle + "\n" + d.created + "\n" + d.paper.name + "\n" +
                      (d.colours ? "paper" : "screen") + "\n";
    for (const BookletAirport& a : airports) {
        key += "airport " + a.name + "\n";
        for (const BookletPlate& p : a.plates) key.append(p.procedure).append("\n").append(p.file).append("\n");
    }
    // Names alone would not show that a plate's content changed; its hash does. The order counts
    // too, as it sets the order of the pages.
    for (const SetPlate* p : plates) key += p->sha256 + "\n";
    return hexOf(sha256Of(key));
}

// A booklet's part of an airport (or of the other plates): its plates, their pictures in the new site.
BookletAirport bookletAirport(const SetModel& set, const std::string& name, const std::vector<size_t>& plates,
                              std::vector<const SetPlate*>& out) {
    BookletAirport a{name, {}};
    a.plates.reserve(plates.size());
    for (size_t i : plates) {
        const SetPlate& p = set.plates[i];
        a.plates.push_back({&p, set.titleOf(p), p.file});
        // Appended in the same order as the airport's plates, across all airports of the booklet,
        // because makeBooklet looks plates up here by their running place.
        out.push_back(&p);
    }
    return a;
}

Booklet booklet(std::string path, std::string title, std::string subject) {
    Booklet b;
    b.path = std::move(path);
    b.description.title = std::move(title);
    b.description.subject = std::move(subject);
    return b;
}

// What every booklet of the set says of it, on the paper asked for.
void describeSet(BookletDescription& d, const SetModel& set, const PublishOptions& options) {
    d.setTitle = set.title;
    d.effective = set.effective;
    d.until = set.until;
    d.cycle = set.cycle;
    d.created = pdfDate(set.effective);
    d.paper = options.paper;
}

} // namespace

std::vector<Booklet> planBooklets(const SetModel& set, const PublishOptions& options) {
    std::vector<Booklet> booklets;
    if (!set.booklets) return booklets;
    const std::string effective = ", " + inForce(set);
    // This reference is good only until the next emplace_back on the vector, so the whole set's
    // booklet is filled completely before the airports' own are added.
    Booklet& whole = booklets.emplace_back(booklet(kSetBooklet, set.title, "The plates of " + set.title + effective));
    for (const SetAirport& a : set.airports)
        whole.airports.push_back(bookletAirport(set, a.label(), a.plates, whole.plates));
    if (!set.others.empty()) whole.airports.push_back(bookletAirport(set, "Other plates", set.others, whole.plates));
    for (const SetAirport& a : set.airports) {
        Booklet& one = booklets.emplace_back(booklet(bookletPath(a), set.title + ": " + a.label(), "The plates of " + a.label() + effective));
        one.airports.push_back(bookletAirport(set, a.label(), a.plates, one.plates));
    }
    if (!set.others.empty()) {
        Booklet& others = booklets.emplace_back(booklet(kOtherPlatesBooklet, set.title + ": other plates",
                                                        "The plates of " + set.title + " that name no airport" + effective));
        others.airports.push_back(bookletAirport(set, "Other plates", set.others, others.plates));
    }
    // Paper colours unless --palette says otherwise.
    std::optional<std::array<std::array<uint8_t, 3>, 16>> colours;
    if (options.palette.value_or(Palette::Paper) == Palette::Paper) colours = eightBitColours(kPaperColours);
    for (Booklet& b : booklets) {
        describeSet(b.description, set, options);
        b.description.colours = colours;
        // Comes after the description and colours are set, since the key reads both.
        b.key = {b.path, bookletKey(b.description, b.airports, b.plates)};
    }
    return booklets;
}

Booklet plateBooklet(const SetModel& set, size_t index, const PublishOptions& options) {
    const SetPlate& p = set.plates[index];
    Booklet b = booklet(platePdfPath(p), set.titleOf(p) + ", " + set.airportOf(p),
                        "A plate of " + set.title + ", " + inForce(set));
    b.airports.push_back(bookletAirport(set, set.airportOf(p), {index}, b.plates));
    describeSet(b.description, set, options);
    b.description.colours = eightBitColours(kPaperColours);
    b.description.contents = false;
    return b;
}

std::string makeBooklet(const Booklet& b, const SetModel& set, const SiteBefore& before, const SiteFolder& site,
                        const std::function<void(size_t plate)>& ready) {
    const std::string* was = before.bookletKey(b.path);
    if (was != nullptr && *was == b.key.key && before.take(b.path, site.file(b.path))) return "";
    BookletPlateReady plateReady;
    // Translates a place in the booklet into one in the set: if an airport's plates are 7 and 9 of
    // the set, k = 1 becomes 9. A booklet taken from the site before returns earlier and never
    // calls `ready`.
    if (ready) plateReady = [&](size_t k) { ready(static_cast<size_t>(b.plates[k] - set.plates.data())); };
    return writeBooklet(site, b.path, b.description, b.airports, plateReady);
}

} // namespace quorvan

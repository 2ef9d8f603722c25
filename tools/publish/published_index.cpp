#include "tools/publish/published_index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/quoted_name.h"
#include "tools/publish/escape.h"
#include "tools/file_descriptor.h"
#include "tools/publish/outside_folder.h"
#include "tools/publish/plate_texts.h"
#include "tools/utf8.h"
#include "tools/publish/site_model.h"

namespace quorvan {

using Json = nlohmann::json;

namespace {

std::string largerThanAnyIndex() { return "larger than any index (" + std::to_string(kLargestIndex >> 20) + " MiB)"; }

// index.json as nlohmann-json's dump(1) writes a tree of it (members in the order of their
// names, one space a level), but written as it goes: a set's index is never held whole, as a
// tree or as text.
class IndexWriter {
public:
    explicit IndexWriter(const IndexSink& sink) : sink_(sink) {}

    // A member of the object open, or an item of the list open: its value is what is written next.
    void member(const char* name) {
        next();
        text(name);
        out_ += ": ";
    }
    void item() { next(); }
    void open(char bracket) {
        out_ += bracket;
        first_.push_back(true);
    }
    void close(char bracket) {
        const bool empty = first_.back();
        first_.pop_back();
        if (!empty) newLine();
        out_ += bracket;
    }
    // A text as JSON writes it: well-formed first, the quote, the backslash and the controls escaped.
    void text(std::string_view value) {
        const std::string well = jsonText(value).get<std::string>();
        out_ += '"';
        for (const char c : well) {
            switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\b': out_ += "\\b"; break;
            case '\f': out_ += "\\f"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                    out_ += escaped;
                } else {
                    out_ += c;
                }
            }
        }
        out_ += '"';
    }
    void textMember(const char* name, std::string_view value) {
        member(name);
        text(value);
    }
    void lines(const std::vector<std::string>& lines) {
        open('[');
        for (const std::string& line : lines) item(), text(line);
        close(']');
    }
    // A file name: as text (U+FFFD for what is not UTF-8) and, when that text is not its bytes,
    // its bytes too, to know the file again.
    void fileName(const std::string& file, const char* name = "file") {
        textMember(name, file);
        if (jsonText(file).get<std::string>() != file) textMember((std::string(name) + "Bytes").c_str(), hexOf(file));
    }
    // The last line's end, and everything handed on. False when the sink failed.
    bool end() {
        out_ += '\n';
        return flush(true);
    }
    // Hands on what is written, every so often and at the end. False once the sink has failed.
    bool flush(bool all) {
        if (ok_ && (all || out_.size() >= kFlushed)) {
            ok_ = sink_(out_);
            out_.clear();
        }
        return ok_;
    }

private:
    static constexpr size_t kFlushed = 1 << 20;
    void newLine() {
        out_ += '\n';
        out_.append(first_.size(), ' ');
    }
    void next() {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
        newLine();
    }
    const IndexSink& sink_;
    std::string out_;
    std::vector<bool> first_; // of each list or object open, whether nothing is in it yet
    bool ok_ = true;
};

void writePlate(IndexWriter& w, const IndexPlate& p) {
    w.open('{');
    w.textMember("airport", p.airport);
    if (!p.change.empty()) w.textMember("change", p.change);
    if (!p.damaged.empty()) w.textMember("damaged", p.damaged);
    w.fileName(p.file);
    w.member("files");
    w.lines(p.files);
    w.textMember("ident", p.ident);
    w.textMember("kind", p.kind);
    w.textMember("page", p.page);
    if (!p.previousFile.empty()) w.fileName(p.previousFile, "previousFile");
    w.textMember("procedure", p.procedure);
    w.textMember("sha256", p.sha256);
    if (!p.textPages.empty()) {
        w.member("textPages");
        w.open('[');
        for (const auto& lines : p.textPages) w.item(), w.lines(lines);
        w.close(']');
    }
    w.close('}');
}

} // namespace

std::string hexOf(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (char c : bytes) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

bool writeIndexJson(const PublishedIndex& index, size_t plates, const std::function<IndexPlate(size_t)>& plate,
                    const IndexSink& sink) {
    IndexWriter w(sink);
    w.open('{');
    w.member("booklets");
    w.open('[');
    for (const IndexBooklet& b : index.booklets) {
        w.item();
        w.open('{');
        w.textMember("file", b.file);
        w.textMember("key", b.key);
        w.close('}');
    }
    w.close(']');
    if (!index.cycle.empty()) w.textMember("cycle", index.cycle);
    w.textMember("effective", index.effective);
    w.textMember("generator", index.generator);
    w.textMember("palette", index.palette);
    w.textMember("paper", index.paper);
    w.member("plates");
    w.open('[');
    for (size_t i = 0; i < plates && w.flush(false); ++i) {
        w.item();
        writePlate(w, plate(i));
    }
    w.close(']');
    if (index.compared) {
        w.member("previous");
        w.open('{');
        w.textMember("effective", index.previousEffective);
        w.close('}');
        w.member("removed");
        w.open('[');
        for (const IndexRemoved& r : index.removed) {
            w.item();
            w.open('{');
            w.textMember("airport", r.airport);
            w.fileName(r.file);
            if (!r.page.empty()) w.textMember("page", r.page);
            w.textMember("procedure", r.procedure);
            w.close('}');
        }
        w.close(']');
    }
    w.textMember("set", index.set);
    w.textMember("title", index.title);
    if (!index.unread.empty()) {
        w.member("unread");
        w.open('[');
        for (const IndexUnread& u : index.unread) {
            w.item();
            w.open('{');
            w.textMember("file", u.file);
            w.textMember("reason", u.reason);
            w.close('}');
        }
        w.close(']');
    }
    w.textMember("until", index.until);
    w.close('}');
    return w.end();
}

std::string indexJson(const PublishedIndex& index) {
    std::string bytes;
    writeIndexJson(index, index.plates.size(), [&](size_t i) { return index.plates[i]; }, [&](std::string_view part) {
        bytes += part;
        return true;
    });
    return bytes;
}

bool isPlainRelativePath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    for (size_t from = 0; from <= path.size();) {
        const size_t end = std::min(path.find('/', from), path.size());
        const std::string_view part(path.data() + from, end - from);
        if (part.empty() || part == "." || part == ".." || part.find_first_of(std::string_view("\\\0", 2)) != part.npos)
            return false;
        from = end + 1;
    }
    return true;
}

namespace {

// A text of the index as a message shows it: quoted, and no longer than a line can hold.
std::string shown(const std::string& text) {
    constexpr size_t kMost = 60;
    return text.size() <= kMost ? quotedName(text) : quotedName(text.substr(0, kMost)) + "...";
}

// The most the format holds of one plate: its files (its copy, a picture of each of five text
// pages, the thumbnail and the paper picture), its text pages, and the lines of one (a row of
// text for each row of the text page area).
constexpr size_t kMostFiles = 16, kMostTextPages = 5, kMostLines = kTextPageLastRow - kTextPageFirstRow + 1;

// The members of the index and of its objects, in the order they are checked: a damaged index
// is said by its first problem in this order, wherever in its bytes that problem is.
enum Top { kGenerator, kTitle, kEffective, kUntil, kCycle, kSet, kPalette, kPaper, kPlates, kBooklets, kPrevious, kRemoved, kUnread };
constexpr const char* kTopNames[] = {"generator", "title",  "effective", "until",    "cycle",   "set",    "palette",
                                     "paper",     "plates", "booklets",  "previous", "removed", "unread"};
enum PlateMember {
    kFile, kFileBytes, kPage, kAirport, kIdent, kKind, kProcedure, kSha256, kChange, kPreviousFile, kPreviousFileBytes,
    kDamaged, kFiles, kTextPages
};
constexpr const char* kPlateNames[] = {"file",   "fileBytes", "page",   "airport",      "ident",
                                       "kind",   "procedure", "sha256", "change",       "previousFile",
                                       "previousFileBytes", "damaged", "files", "textPages"};
// A booklet's, a removed plate's, an unread file's, the previous set's.
constexpr const char* kBookletNames[] = {"file", "key"};
enum RemovedMember { kRemovedFile, kRemovedFileBytes, kRemovedAirport, kRemovedProcedure, kRemovedPage };
constexpr const char* kRemovedNames[] = {"file", "fileBytes", "airport", "procedure", "page"};
constexpr const char* kUnreadNames[] = {"file", "reason"};
constexpr const char* kPreviousNames[] = {"effective"};

template <size_t N>
int memberOf(const char* const (&names)[N], const std::string& name) {
    for (size_t k = 0; k < N; ++k)
        if (name == names[k]) return static_cast<int>(k);
    return -1;
}

// The bytes of a name from its "fileBytes" in hexadecimal; false when they are not.
bool bytesOfHex(const std::string& hex, std::string& bytes) {
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    bytes.clear();
    for (size_t i = 0; i + 1 < hex.size() && digit(hex[i]) >= 0 && digit(hex[i + 1]) >= 0; i += 2)
        bytes += static_cast<char>(digit(hex[i]) << 4 | digit(hex[i + 1]));
    return !hex.empty() && bytes.size() * 2 == hex.size();
}

// index.json read value by value into a PublishedIndex, never into a tree of it: what is kept is
// only what the format holds, each member checked to be what the writer writes there as it comes,
// a plate handed on as soon as it is read. Nothing is kept once a problem is found.
class IndexParse {
public:
    explicit IndexParse(const IndexPlateTaker* taker) : taker_(taker) {}

    PublishedIndex index;
    bool ours = false;   // an object whose "generator" is plate-tool's
    std::string problem; // the first problem in the order of checking, or ""

    // What the JSON text holds, as JsonGrammar finds it.
    void other() { frameFor(3); }
    void string(std::string& value);
    void begin(bool object);
    void key(std::string& name);
    void end();
    // Whether nothing more in the list open can matter: a problem was found before its next item.
    bool skipsRest() const;
    // At the end: the members the index lacks.
    void finish();

private:
    // What a value is read as.
    enum class Frame { Top, Plates, Plate, Files, TextPages, TextPage, Booklets, Booklet, Previous, Removed, RemovedPlate, Unread, UnreadFile, Skip };
    struct Open {
        Frame frame;
        size_t items = 0;  // of a list, the items begun; of an object, its place in the list holding it
        int member = -1;   // of an object, the member whose value comes next (-1: one not read)
        unsigned seen = 0; // of an object, the members it had, by their bits
    };
    // Where a problem is in the order of checking: the index's member, the item of its list, that
    // item's member, and an item below that.
    using Rank = std::array<uint64_t, 4>;

    // A problem at `at`, said by `why()` when it comes before any other found yet (the words
    // made only then: a hostile index may hold millions of the same problem).
    template <typename Why>
    void wrong(const Rank& at, const Why& why) {
        if (problem.empty() || at < problemAt_) {
            problem = why();
            problemAt_ = at;
        }
    }
    bool keeping() const { return problem.empty(); }
    Open* top() { return open_.empty() ? nullptr : &open_.back(); }
    // The rank of the value about to be read in the object or list open, at `member` of it.
    Rank rankOf(uint64_t member, uint64_t below = 0) const;
    // What the value next read is read as, given it is an object, a list or neither; a problem
    // with it is noted.
    Frame frameFor(int kind); // kind: 0 a text, 1 an object, 2 a list, 3 another value
    void endPlate(const Open& o);

    const IndexPlateTaker* taker_;
    std::vector<Open> open_;
    Rank problemAt_{};
    IndexPlate plate_;      // being read
    std::string fileBytes_; // its "fileBytes", or a removed plate's
    std::string previousFileBytes_; // its "previousFileBytes"
    IndexBooklet booklet_;
    IndexRemoved removed_;
    IndexUnread unread_;
    bool rootSeen_ = false;
    unsigned topSeen_ = 0;
};

IndexParse::Rank IndexParse::rankOf(uint64_t member, uint64_t below) const {
    // The open objects and lists, outermost first: Top, then a list of it, an item, a list of the item...
    Rank at{};
    if (open_.empty()) return at;
    const Open& o = open_.back();
    switch (o.frame) {
    case Frame::Top: return {member, 0, 0, 0};
    case Frame::Previous: return {kPrevious, 0, member, 0};
    case Frame::Plates: return {kPlates, o.items, 0, 0};
    case Frame::Booklets: return {kBooklets, o.items, 0, 0};
    case Frame::Removed: return {kRemoved, o.items, 0, 0};
    case Frame::Unread: return {kUnread, o.items, 0, 0};
    case Frame::Plate: return {kPlates, o.items, member, below};
    case Frame::Booklet: return {kBooklets, o.items, member, 0};
    case Frame::RemovedPlate: return {kRemoved, o.items, member, 0};
    case Frame::UnreadFile: return {kUnread, o.items, member, 0};
    case Frame::Files: return {kPlates, open_[open_.size() - 2].items, kFiles, o.items};
    case Frame::TextPages: return {kPlates, open_[open_.size() - 2].items, kTextPages, o.items << 32};
    case Frame::TextPage:
        return {kPlates, open_[open_.size() - 3].items, kTextPages, (open_[open_.size() - 2].items - 1) << 32 | o.items};
    case Frame::Skip: break;
    }
    return at;
}

IndexParse::Frame IndexParse::frameFor(int kind) {
    const bool isText = kind == 0, isObject = kind == 1, isList = kind == 2;
    Open* o = top();
    if (o == nullptr) {
        rootSeen_ = true;
        return isObject ? Frame::Top : Frame::Skip;
    }
    // The item of a list: counted first.
    auto item = [&](const char* what, Frame object) {
        const Rank at = rankOf(0);
        ++o->items;
        if (isObject) return object;
        wrong(at, [&] { return std::string(what) + " is not an object"; });
        return Frame::Skip;
    };
    // A text where one is wanted; `name` its member, for the message.
    auto textOf = [&](const char* what, const char* name, const Rank& at) {
        if (!isText) wrong(at, [&] { return std::string(what) + "'s '" + name + "' is not text"; });
        return Frame::Skip;
    };
    auto listOf = [&](const char* what, const char* name, const Rank& at, Frame list) {
        if (isList) return list;
        wrong(at, [&] { return std::string(what) + "'s '" + name + "' is not a list"; });
        return Frame::Skip;
    };
    const int m = o->member;
    if (m >= 0) o->seen |= 1u << m;
    if (o->frame == Frame::Top && m == kPrevious) index.compared = true;
    switch (o->frame) {
    case Frame::Top:
        if (m < 0) return Frame::Skip;
        if (m == kPlates || m == kBooklets || m == kRemoved || m == kUnread)
            return listOf("the index", kTopNames[m], rankOf(m), m == kPlates ? Frame::Plates : m == kBooklets ? Frame::Booklets
                                                                    : m == kRemoved ? Frame::Removed : Frame::Unread);
        if (m == kPrevious) {
            if (isObject) return Frame::Previous;
            wrong(rankOf(m), [] { return std::string("the index's 'previous' is not an object"); });
            return Frame::Skip;
        }
        return textOf("the index", kTopNames[m], rankOf(m));
    case Frame::Plates: return item("a plate", Frame::Plate);
    case Frame::Booklets: return item("a booklet", Frame::Booklet);
    case Frame::Removed: return item("a removed plate", Frame::RemovedPlate);
    case Frame::Unread: return item("an unread file", Frame::UnreadFile);
    case Frame::Plate:
        if (m < 0) return Frame::Skip;
        if (m == kFiles) return listOf("a plate", "files", rankOf(m), Frame::Files);
        if (m == kTextPages) return listOf("a plate", "textPages", rankOf(m), Frame::TextPages);
        return textOf("a plate", kPlateNames[m], rankOf(m));
    case Frame::Files: {
        const Rank at = rankOf(0);
        if (++o->items > kMostFiles) wrong(at, [] { return std::string("a plate lists more files than a plate has"); });
        if (!isText) wrong(at, [] { return std::string("a plate's 'files' is not text"); });
        return Frame::Skip;
    }
    case Frame::TextPages: {
        const Rank at = rankOf(0);
        if (++o->items > kMostTextPages) wrong(at, [] { return std::string("a plate has more text pages than a plate has"); });
        if (isList) return Frame::TextPage;
        wrong(at, [] { return std::string("a plate's text page is not a list"); });
        return Frame::Skip;
    }
    case Frame::TextPage: {
        const Rank at = rankOf(0);
        if (++o->items > kMostLines) wrong(at, [] { return std::string("a plate's text page has more lines than a page holds"); });
        if (!isText) wrong(at, [] { return std::string("a line of a plate's text page is not text"); });
        return Frame::Skip;
    }
    case Frame::Booklet: return m < 0 ? Frame::Skip : textOf("a booklet", kBookletNames[m], rankOf(m));
    case Frame::RemovedPlate: return m < 0 ? Frame::Skip : textOf("a removed plate", kRemovedNames[m], rankOf(m));
    case Frame::UnreadFile: return m < 0 ? Frame::Skip : textOf("an unread file", kUnreadNames[m], rankOf(m));
    case Frame::Previous: return m < 0 ? Frame::Skip : textOf("the index's 'previous'", kPreviousNames[m], rankOf(m));
    case Frame::Skip: return Frame::Skip;
    }
    return Frame::Skip;
}

void IndexParse::begin(bool object) {
    Open* o = top();
    const size_t place = o != nullptr ? o->items : 0; // an object's place in its list, before the list counts it
    const Frame frame = frameFor(object ? 1 : 2);
    // What it holds is read afresh (once a problem is found, only its "fileBytes" is).
    if (frame == Frame::Plate || frame == Frame::RemovedPlate) fileBytes_.clear(), previousFileBytes_.clear();
    if (keeping() && frame == Frame::Plate) plate_ = IndexPlate{};
    if (keeping() && frame == Frame::Booklet) booklet_ = IndexBooklet{};
    if (keeping() && frame == Frame::RemovedPlate) removed_ = IndexRemoved{};
    if (keeping() && frame == Frame::UnreadFile) unread_ = IndexUnread{};
    open_.push_back({frame, object ? place : 0, -1, 0});
    if (frame == Frame::TextPage && keeping()) plate_.textPages.emplace_back();
}

void IndexParse::key(std::string& name) {
    Open& o = open_.back();
    switch (o.frame) {
    case Frame::Top: o.member = memberOf(kTopNames, name); break;
    case Frame::Plate: o.member = memberOf(kPlateNames, name); break;
    case Frame::Booklet: o.member = memberOf(kBookletNames, name); break;
    case Frame::RemovedPlate: o.member = memberOf(kRemovedNames, name); break;
    case Frame::UnreadFile: o.member = memberOf(kUnreadNames, name); break;
    case Frame::Previous: o.member = memberOf(kPreviousNames, name); break;
    default: o.member = -1;
    }
}

void IndexParse::string(std::string& value) {
    Open* o = top();
    const int m = o != nullptr ? o->member : -1;
    const Frame at = o != nullptr ? o->frame : Frame::Skip;
    // The place of an item of a list, before frameFor counts it.
    const Rank itemAt = o != nullptr && (at == Frame::Files) ? rankOf(0) : Rank{};
    frameFor(0);
    switch (at) {
    case Frame::Top:
        if (m == kGenerator) ours = value.starts_with(kGeneratorPrefix);
        if (m >= kGenerator && m <= kPaper) {
            std::string* fields[] = {&index.generator, &index.title, &index.effective, &index.until,
                                     &index.cycle,     &index.set,   &index.palette,   &index.paper};
            *fields[m] = std::move(value);
        }
        break;
    case Frame::Plate: {
        if (m == kPage && !isPlainRelativePath(value))
            wrong(rankOf(kPage), [&] { return "a plate's 'page': " + shown(value) + " is not a path inside the site"; });
        if (!keeping() && m != kFileBytes && m != kPreviousFileBytes) break;
        std::string* fields[] = {&plate_.file,   &fileBytes_,         &plate_.page,    &plate_.airport,
                                 &plate_.ident,  &plate_.kind,        &plate_.procedure, &plate_.sha256,
                                 &plate_.change, &plate_.previousFile, &previousFileBytes_, &plate_.damaged,
                                 nullptr,        nullptr};
        if (m >= 0 && fields[m] != nullptr) *fields[m] = std::move(value);
        break;
    }
    case Frame::Files:
        if (!isPlainRelativePath(value)) wrong(itemAt, [&] { return "a plate's 'files': " + shown(value) + " is not a path inside the site"; });
        if (keeping()) plate_.files.push_back(std::move(value));
        break;
    case Frame::TextPage:
        if (keeping()) plate_.textPages.back().push_back(std::move(value));
        break;
    case Frame::Booklet:
        if (m == 0 && !isPlainRelativePath(value)) wrong(rankOf(0), [&] { return "a booklet's 'file': " + shown(value) + " is not a path inside the site"; });
        if (m == 0) booklet_.file = std::move(value);
        if (m == 1) booklet_.key = std::move(value);
        break;
    case Frame::RemovedPlate: {
        if (m == kRemovedPage && !isPlainRelativePath(value))
            wrong(rankOf(kRemovedPage), [&] { return "a removed plate's 'page': " + shown(value) + " is not a path inside the site"; });
        std::string* fields[] = {&removed_.file, &fileBytes_, &removed_.airport, &removed_.procedure, &removed_.page};
        if (m >= 0) *fields[m] = std::move(value);
        break;
    }
    case Frame::UnreadFile:
        if (m == 0) unread_.file = std::move(value);
        if (m == 1) unread_.reason = std::move(value);
        break;
    case Frame::Previous:
        if (m == 0) index.previousEffective = std::move(value);
        break;
    default: break;
    }
}

void IndexParse::endPlate(const Open& o) {
    const uint64_t i = o.items;
    // A plate after the one a problem was found in has none that comes first.
    if (!keeping() && problemAt_ < Rank{kPlates, i, 0, 0}) return;
    auto has = [&](int member) { return (o.seen >> member & 1) != 0; };
    for (const int m : {kFile, kAirport, kIdent, kKind, kProcedure, kSha256, kFiles})
        if (!has(m)) wrong({kPlates, i, static_cast<uint64_t>(m), 0}, [&] { return std::string("a plate has no '") + kPlateNames[m] + "'"; });
    if (!has(kPage)) wrong({kPlates, i, kPage, 0}, [] { return std::string("a plate's 'page' is not text"); });
    std::string bytes;
    if (has(kFileBytes) && !bytesOfHex(fileBytes_, bytes))
        wrong({kPlates, i, kFileBytes, 0}, [] { return std::string("a plate's 'fileBytes' is not the bytes of a name"); });
    std::string previousBytes;
    if (has(kPreviousFileBytes) && !bytesOfHex(previousFileBytes_, previousBytes))
        wrong({kPlates, i, kPreviousFileBytes, 0}, [] { return std::string("a plate's 'previousFileBytes' is not the bytes of a name"); });
    if (!keeping()) return;
    if (has(kFileBytes)) plate_.file = std::move(bytes);
    if (has(kPreviousFileBytes)) plate_.previousFile = std::move(previousBytes);
    if (taker_ != nullptr) (*taker_)(std::move(plate_));
    else index.plates.push_back(std::move(plate_));
    plate_ = IndexPlate{};
}

void IndexParse::end() {
    const Open o = open_.back();
    open_.pop_back();
    auto has = [&](int member) { return (o.seen >> member & 1) != 0; };
    switch (o.frame) {
    case Frame::Top: topSeen_ = o.seen; break;
    case Frame::Plate: endPlate(o); break;
    case Frame::TextPages: break;
    case Frame::Booklet:
        if (!has(0)) wrong({kBooklets, o.items, 0, 0}, [] { return std::string("a booklet's 'file' is not text"); });
        if (!has(1)) wrong({kBooklets, o.items, 1, 0}, [] { return std::string("a booklet has no 'key'"); });
        if (keeping()) index.booklets.push_back(std::move(booklet_));
        break;
    case Frame::RemovedPlate: {
        if (!has(0)) wrong({kRemoved, o.items, 0, 0}, [] { return std::string("a removed plate has no 'file'"); });
        std::string bytes;
        if (has(1) && !bytesOfHex(fileBytes_, bytes))
            wrong({kRemoved, o.items, 1, 0}, [] { return std::string("a removed plate's 'fileBytes' is not the bytes of a name"); });
        if (has(1)) removed_.file = std::move(bytes);
        for (const int m : {kRemovedAirport, kRemovedProcedure})
            if (!has(m)) wrong({kRemoved, o.items, static_cast<uint64_t>(m), 0}, [&] { return std::string("a removed plate has no '") + kRemovedNames[m] + "'"; });
        if (keeping()) index.removed.push_back(std::move(removed_));
        break;
    }
    case Frame::UnreadFile:
        for (const int m : {0, 1})
            if (!has(m)) wrong({kUnread, o.items, static_cast<uint64_t>(m), 0}, [&] { return std::string("an unread file has no '") + kUnreadNames[m] + "'"; });
        if (keeping()) index.unread.push_back(std::move(unread_));
        break;
    case Frame::Previous:
        if (!has(0)) wrong({kPrevious, 0, 0, 0}, [] { return std::string("the index's 'previous' has no 'effective'"); });
        break;
    default: break;
    }
}

bool IndexParse::skipsRest() const {
    if (open_.empty()) return false;
    const Open& o = open_.back();
    if (o.frame == Frame::Skip) return true; // what no member of the format holds
    if (keeping()) return false;
    Rank next{};
    switch (o.frame) {
    case Frame::Plates: next = {kPlates, o.items, 0, 0}; break;
    case Frame::Booklets: next = {kBooklets, o.items, 0, 0}; break;
    case Frame::Removed: next = {kRemoved, o.items, 0, 0}; break;
    case Frame::Unread: next = {kUnread, o.items, 0, 0}; break;
    default: return false;
    }
    return problemAt_ < next;
}

void IndexParse::finish() {
    if (!(topSeen_ >> kGenerator & 1)) ours = false;
    for (const int m : {kTitle, kEffective, kSet, kPalette, kPaper, kPlates, kBooklets})
        if (!(topSeen_ >> m & 1)) wrong({static_cast<uint64_t>(m), 0, 0, 0}, [&] { return std::string("the index has no '") + kTopNames[m] + "'"; });
    if (index.compared && !(topSeen_ >> kRemoved & 1)) wrong({kRemoved, 0, 0, 0}, [] { return std::string("the index has no 'removed'"); });
}

// The bytes of index.json one at a time: from memory, or from a file a chunk at a time, never
// more than kLargestIndex.
class IndexBytes {
public:
    IndexBytes(const char* bytes, size_t size) : at_(bytes), end_(bytes + size), total_(size) {}
    explicit IndexBytes(int fd) : fd_(fd), chunk_(64 * 1024, '\0') {}

    // The next byte, or -1 at the end.
    int next() {
        if (at_ == end_ && !refill()) return -1;
        ++read_;
        return static_cast<unsigned char>(*at_++);
    }
    // The next byte, left to be read again.
    int peek() {
        if (at_ == end_ && !refill()) return -1;
        return static_cast<unsigned char>(*at_);
    }
    size_t read() const { return read_; } // the bytes taken so far
    size_t total() const { return total_; }
    bool larger() const { return larger_; }
    const std::string& failure() const { return failure_; }

private:
    bool refill() {
        if (fd_ < 0 || larger_ || !failure_.empty()) return false;
        ssize_t n;
        while ((n = ::read(fd_, chunk_.data(), chunk_.size())) < 0 && errno == EINTR) {
        }
        if (n < 0) failure_ = systemReason(errno);
        if (n <= 0) return false;
        // A file that grows while it is read is as large as it grew.
        if (total_ + static_cast<size_t>(n) > kLargestIndex) {
            larger_ = true;
            return false;
        }
        total_ += static_cast<size_t>(n);
        at_ = chunk_.data();
        end_ = chunk_.data() + n;
        return true;
    }
    int fd_ = -1;
    std::string chunk_;
    const char* at_ = nullptr;
    const char* end_ = nullptr;
    size_t read_ = 0, total_ = 0;
    bool larger_ = false;
    std::string failure_;
};

// A JSON text (RFC 8259, as strict as nlohmann-json reads one) read token by token, what it
// holds told to `events` as it comes (begin, key, string, other, end). Its own reader, not
// nlohmann-json's: that one keeps every byte of a run of brackets and commas until the next text
// or number, so that an index of nothing but {},{},... would take as much memory as its bytes.
// Here a text is the only thing held, one at a time, and nothing nested deeper than an index
// nests: a text of nothing but '[' is refused at its sixth byte.
class JsonGrammar {
public:
    explicit JsonGrammar(IndexBytes& in) : in_(in) {}

    bool tooDeep = false;
    // Of a text that is no JSON: the place of the byte where it stops being JSON, or the end.
    size_t wrongAt = 0;
    bool cutShort = false;

    template <typename Events>
    bool read(Events& events);

private:
    enum class Token { End, Wrong, BeginObject, EndObject, BeginList, EndList, Colon, Comma, Text, Other };

    // The next token; a text's characters into text_. Where a token cannot be read, Wrong (or
    // End, cut short) with the place of the byte that made it so.
    Token next();
    bool wrongHere() {
        wrongAt = in_.read() - 1;
        return false;
    }
    bool stringToken();
    bool escape();
    bool utf8(int lead);
    bool number(int first);
    bool literal(int first);
    bool byteOrderMark();
    int hex4();

    IndexBytes& in_;
    std::string text_;
};

JsonGrammar::Token JsonGrammar::next() {
    int c;
    do c = in_.next();
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r');
    switch (c) {
    case -1: return Token::End;
    case '{': return Token::BeginObject;
    case '}': return Token::EndObject;
    case '[': return Token::BeginList;
    case ']': return Token::EndList;
    case ':': return Token::Colon;
    case ',': return Token::Comma;
    case '"': return stringToken() ? Token::Text : cutShort ? Token::End : Token::Wrong;
    case 't':
    case 'f':
    case 'n': return literal(c) ? Token::Other : cutShort ? Token::End : Token::Wrong;
    default:
        if (c == '-' || (c >= '0' && c <= '9')) return number(c) ? Token::Other : cutShort ? Token::End : Token::Wrong;
        wrongHere();
        return Token::Wrong;
    }
}

// A byte that is not there: the text is cut short.
#define QUORVAN_JSON_MORE(c) \
    if ((c) < 0) {       \
        cutShort = true; \
        return false;    \
    }

bool JsonGrammar::stringToken() {
    text_.clear();
    for (;;) {
        const int c = in_.next();
        QUORVAN_JSON_MORE(c)
        if (c == '"') return true;
        if (c == '\\') {
            if (!escape()) return false;
        } else if (c < 0x20) {
            return wrongHere();
        } else if (c < 0x80) {
            text_ += static_cast<char>(c);
        } else if (!utf8(c)) {
            return false;
        }
    }
}

int JsonGrammar::hex4() {
    int value = 0;
    for (int k = 0; k < 4; ++k) {
        const int c = in_.next();
        if (c < 0) return cutShort = true, -1;
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return wrongHere(), -1;
        value = value << 4 | d;
    }
    return value;
}

bool JsonGrammar::escape() {
    const int c = in_.next();
    QUORVAN_JSON_MORE(c)
    switch (c) {
    case '"': text_ += '"'; return true;
    case '\\': text_ += '\\'; return true;
    case '/': text_ += '/'; return true;
    case 'b': text_ += '\b'; return true;
    case 'f': text_ += '\f'; return true;
    case 'n': text_ += '\n'; return true;
    case 'r': text_ += '\r'; return true;
    case 't': text_ += '\t'; return true;
    case 'u': break;
    default: return wrongHere();
    }
    int code = hex4();
    if (code < 0) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return wrongHere(); // a second half alone
    if (code >= 0xD800 && code <= 0xDBFF) {
        // The first half of a pair: the second must follow.
        int c2 = in_.next();
        QUORVAN_JSON_MORE(c2)
        if (c2 != '\\') return wrongHere();
        c2 = in_.next();
        QUORVAN_JSON_MORE(c2)
        if (c2 != 'u') return wrongHere();
        const int low = hex4();
        if (low < 0) return false;
        if (low < 0xDC00 || low > 0xDFFF) return wrongHere();
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(text_, static_cast<char32_t>(code));
    return true;
}

bool JsonGrammar::utf8(int lead) {
    // The bytes that may follow each lead byte (RFC 3629): the range of the first, then 80-BF.
    int first = 0x80, last = 0xBF, more = 0;
    if (lead >= 0xC2 && lead <= 0xDF) more = 1;
    else if (lead == 0xE0) first = 0xA0, more = 2;
    else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) more = 2;
    else if (lead == 0xED) last = 0x9F, more = 2;
    else if (lead == 0xF0) first = 0x90, more = 3;
    else if (lead >= 0xF1 && lead <= 0xF3) more = 3;
    else if (lead == 0xF4) last = 0x8F, more = 3;
    else return wrongHere();
    text_ += static_cast<char>(lead);
    for (int k = 0; k < more; ++k) {
        const int c = in_.next();
        QUORVAN_JSON_MORE(c)
        if (c < first || c > last) return wrongHere();
        text_ += static_cast<char>(c);
        first = 0x80, last = 0xBF;
    }
    return true;
}

bool JsonGrammar::number(int c) {
    auto digits = [&](bool needed) {
        int d = in_.peek();
        if (needed) {
            if (d < 0) return cutShort = true, false;
            if (d < '0' || d > '9') return in_.next(), wrongHere();
        }
        while (d >= '0' && d <= '9') in_.next(), d = in_.peek();
        return true;
    };
    if (c == '-') {
        c = in_.next();
        QUORVAN_JSON_MORE(c)
        if (c < '0' || c > '9') return wrongHere();
    }
    if (c != '0' && !digits(false)) return false;
    if (in_.peek() == '.') {
        in_.next();
        if (!digits(true)) return false;
    }
    if (in_.peek() == 'e' || in_.peek() == 'E') {
        in_.next();
        if (in_.peek() == '+' || in_.peek() == '-') in_.next();
        if (!digits(true)) return false;
    }
    return true;
}

bool JsonGrammar::literal(int first) {
    const char* rest = first == 't' ? "rue" : first == 'f' ? "alse" : "ull";
    for (; *rest != '\0'; ++rest) {
        const int c = in_.next();
        QUORVAN_JSON_MORE(c)
        if (c != *rest) return wrongHere();
    }
    return true;
}

// A byte order mark before the text, as nlohmann-json takes one.
bool JsonGrammar::byteOrderMark() {
    if (in_.peek() != 0xEF) return true;
    in_.next();
    for (const int mark : {0xBB, 0xBF}) {
        const int c = in_.next();
        QUORVAN_JSON_MORE(c)
        if (c != mark) return wrongHere();
    }
    return true;
}

#undef QUORVAN_JSON_MORE

template <typename Events>
bool JsonGrammar::read(Events& events) {
    if (!byteOrderMark()) return false;
    // Of each object and list open, whether it is an object; what the grammar wants next. While
    // `quiet`, the rest of the list open at that depth is read without a word to `events` (they
    // have said nothing in it can matter to them), and its end is told them again.
    std::vector<bool> open;
    size_t quiet = 0;
    enum class Want { Value, FirstKey, Key, Colon, CommaOrEnd, FirstValue } want = Want::Value;
    auto close = [&] {
        const bool quietList = quiet != 0 && open.size() == quiet;
        open.pop_back();
        if (quietList) quiet = 0;
        if (quiet == 0) events.end();
        want = Want::CommaOrEnd;
    };
    for (;;) {
        // After an item of a list, the events may want no more of it.
        if (want == Want::CommaOrEnd && quiet == 0 && !open.empty() && !open.back() && events.skipsRest()) quiet = open.size();
        const Token t = next();
        if (t == Token::Wrong) return false;
        if (t == Token::End) {
            if (want == Want::CommaOrEnd && open.empty() && !cutShort) return true;
            cutShort = true;
            return false;
        }
        // A token where the grammar has none: the text stops being JSON at its last byte.
        auto unexpected = [&] {
            wrongAt = in_.read() - 1;
            return false;
        };
        switch (want) {
        case Want::FirstValue:
            if (t == Token::EndList) {
                close();
                continue;
            }
            [[fallthrough]];
        case Want::Value:
            if (t == Token::BeginObject || t == Token::BeginList) {
                if (open.size() >= static_cast<size_t>(kIndexDepth)) {
                    tooDeep = true;
                    return false;
                }
                open.push_back(t == Token::BeginObject);
                if (quiet == 0) events.begin(t == Token::BeginObject);
                want = t == Token::BeginObject ? Want::FirstKey : Want::FirstValue;
            } else if (t == Token::Text) {
                if (quiet == 0) events.string(text_);
                want = Want::CommaOrEnd;
            } else if (t == Token::Other) {
                if (quiet == 0) events.other();
                want = Want::CommaOrEnd;
            } else {
                return unexpected();
            }
            break;
        case Want::FirstKey:
            if (t == Token::EndObject) {
                close();
                break;
            }
            [[fallthrough]];
        case Want::Key:
            if (t != Token::Text) return unexpected();
            if (quiet == 0) events.key(text_);
            want = Want::Colon;
            break;
        case Want::Colon:
            if (t != Token::Colon) return unexpected();
            want = Want::Value;
            break;
        case Want::CommaOrEnd:
            if (open.empty()) return unexpected(); // more after the whole value
            if (t == Token::Comma) want = open.back() ? Want::Key : Want::Value;
            else if (t == (open.back() ? Token::EndObject : Token::EndList)) close();
            else return unexpected();
            break;
        }
    }
}

IndexReading readIndex(IndexBytes& bytes, const IndexPlateTaker* taker) {
    IndexReading reading;
    IndexParse parse(taker);
    JsonGrammar grammar(bytes);
    const bool parsed = grammar.read(parse);
    if (bytes.larger()) {
        reading.reason = largerThanAnyIndex();
        return reading;
    }
    if (!bytes.failure().empty()) {
        reading.reason = bytes.failure();
        return reading;
    }
    if (!parsed) {
        reading.reason = bytes.total() == 0 ? "empty"
                         : grammar.tooDeep  ? "nested deeper than an index is"
                         : grammar.cutShort ? "cut short at byte " + std::to_string(bytes.total())
                                            : "not JSON at byte " + std::to_string(grammar.wrongAt);
        return reading;
    }
    parse.finish();
    if (!parse.ours) {
        reading.outcome = IndexReading::Outcome::NotOurs;
        return reading;
    }
    reading.reason = parse.problem;
    reading.outcome = reading.reason.empty() ? IndexReading::Outcome::Read : IndexReading::Outcome::Damaged;
    if (reading.outcome == IndexReading::Outcome::Read) reading.index = std::move(parse.index);
    return reading;
}

} // namespace

IndexReading readPublishedIndex(const OutsideFolder& folder, const IndexPlateTaker* taker) {
    IndexReading reading;
    if (!folder.holds(kIndexJson)) {
        reading.outcome = IndexReading::Outcome::Missing;
        return reading;
    }
    const Descriptor file(folder.openFile(kIndexJson, reading.reason));
    if (file.get() < 0) return reading;
    struct stat info {};
    if (::fstat(file.get(), &info) == 0 && static_cast<size_t>(info.st_size) > kLargestIndex) {
        reading.reason = largerThanAnyIndex();
        return reading;
    }
    IndexBytes bytes(file.get());
    return readIndex(bytes, taker);
}

IndexReading readIndexJson(const std::string& bytes) {
    if (bytes.size() > kLargestIndex) {
        IndexReading reading;
        reading.reason = largerThanAnyIndex();
        return reading;
    }
    IndexBytes in(bytes.data(), bytes.size());
    return readIndex(in, nullptr);
}

} // namespace quorvan

#include "tools/publish/published_index.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/quoted_name.h"
#include "tools/publish/escape.h"
#include "tools/publish/outside_folder.h"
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
    void fileName(const std::string& file) {
        textMember("file", file);
        if (jsonText(file).get<std::string>() != file) textMember("fileBytes", hexOf(file));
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

// The value of a JSON text, built as nlohmann-json's own parser builds it, but refusing a value
// nested deeper than an index nests before it takes any memory: a text of nothing but '[' is
// refused at its sixth byte.
class BoundedParse : public Json::json_sax_t {
public:
    Json root;
    bool tooDeep = false;
    std::size_t errorAt = 0; // of a parse error: the bytes read up to it, counting the byte that made it

    bool null() override { return put(nullptr); }
    bool boolean(bool value) override { return put(value); }
    bool number_integer(number_integer_t value) override { return put(value); }
    bool number_unsigned(number_unsigned_t value) override { return put(value); }
    bool number_float(number_float_t value, const string_t&) override { return put(value); }
    bool string(string_t& value) override { return put(std::move(value)); }
    bool binary(binary_t& value) override { return put(std::move(value)); }
    bool start_object(std::size_t) override { return begin(Json::object()); }
    bool key(string_t& name) override {
        key_ = std::move(name);
        return true;
    }
    bool end_object() override { return end(); }
    bool start_array(std::size_t) override { return begin(Json::array()); }
    bool end_array() override { return end(); }
    bool parse_error(std::size_t position, const std::string&, const Json::exception&) override {
        errorAt = position;
        return false;
    }

private:
    std::vector<Json*> open_; // the arrays and objects being read, innermost last
    std::string key_;         // the member of the innermost object whose value comes next

    Json* place(Json value) {
        if (open_.empty()) return &(root = std::move(value));
        Json& container = *open_.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        return &(container[key_] = std::move(value));
    }
    bool put(Json value) {
        place(std::move(value));
        return true;
    }
    bool begin(Json container) {
        if (open_.size() >= static_cast<std::size_t>(kIndexDepth)) {
            tooDeep = true;
            return false;
        }
        open_.push_back(place(std::move(container)));
        return true;
    }
    bool end() {
        open_.pop_back();
        return true;
    }
};

// A text of the index as a message shows it: quoted, and no longer than a line can hold.
std::string shown(const std::string& text) {
    constexpr size_t kMost = 60;
    return text.size() <= kMost ? quotedName(text) : quotedName(text.substr(0, kMost)) + "...";
}

// The members of the index's objects taken out one by one, each checked to be what the writer
// writes there; `problem` says what the first one that is not was. `what` names the object in
// that line: "a plate".
class Members {
public:
    std::string problem;

    void wrong(std::string why) {
        if (problem.empty()) problem = std::move(why);
    }
    bool object(const Json& value, const std::string& what) {
        if (!value.is_object()) wrong(what + " is not an object");
        return value.is_object();
    }
    // Member `name` as text; "" when it is not there and need not be.
    std::string text(const Json& object, const std::string& what, const char* name, bool required = true) {
        const auto member = object.find(name);
        if (member == object.end()) {
            if (required) wrong(what + " has no '" + name + "'");
            return "";
        }
        return item(*member, what + "'s '" + name + "'");
    }
    // A text in a list, or the text of a member.
    std::string item(const Json& value, const std::string& what) {
        if (value.is_string()) return value.get<std::string>();
        wrong(what + " is not text");
        return "";
    }
    // A path in the site: a plain relative one.
    std::string path(const Json& value, const std::string& what) {
        const std::string path = item(value, what);
        if (problem.empty() && !isPlainRelativePath(path)) wrong(what + ": " + shown(path) + " is not a path inside the site");
        return path;
    }
    // The list member `name` is; an empty one when it is not there and need not be.
    const Json& list(const Json& object, const std::string& what, const char* name, bool required = true) {
        const auto member = object.find(name);
        if (member == object.end()) {
            if (required) wrong(what + " has no '" + name + "'");
            return none_;
        }
        if (member->is_array()) return *member;
        wrong(what + "'s '" + name + "' is not a list");
        return none_;
    }
    // The bytes of a file's name: its "fileBytes" in hexadecimal when it has them, else its "file".
    std::string fileName(const Json& object, const std::string& what) {
        const std::string file = text(object, what, "file");
        if (!object.contains("fileBytes")) return file;
        const std::string hex = text(object, what, "fileBytes");
        auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
        std::string bytes;
        for (size_t i = 0; i + 1 < hex.size() && digit(hex[i]) >= 0 && digit(hex[i + 1]) >= 0; i += 2)
            bytes += static_cast<char>(digit(hex[i]) << 4 | digit(hex[i + 1]));
        if (hex.empty() || bytes.size() * 2 != hex.size()) wrong(what + "'s 'fileBytes' is not the bytes of a name");
        return bytes;
    }

private:
    const Json none_ = Json::array();
};

IndexPlate plateOf(const Json& p, Members& m) {
    IndexPlate plate;
    if (!m.object(p, "a plate")) return plate;
    plate.file = m.fileName(p, "a plate");
    plate.page = m.path(p.contains("page") ? p["page"] : Json(), "a plate's 'page'");
    plate.airport = m.text(p, "a plate", "airport");
    plate.ident = m.text(p, "a plate", "ident");
    plate.kind = m.text(p, "a plate", "kind");
    plate.procedure = m.text(p, "a plate", "procedure");
    plate.sha256 = m.text(p, "a plate", "sha256");
    plate.change = m.text(p, "a plate", "change", false);
    plate.damaged = m.text(p, "a plate", "damaged", false);
    for (const Json& f : m.list(p, "a plate", "files")) plate.files.push_back(m.path(f, "a plate's 'files'"));
    for (const Json& page : m.list(p, "a plate", "textPages", false)) {
        plate.textPages.emplace_back();
        if (!page.is_array()) m.wrong("a plate's text page is not a list");
        else for (const Json& line : page) plate.textPages.back().push_back(m.item(line, "a line of a plate's text page"));
    }
    return plate;
}

// The set that the index's value describes; `m.problem` says where it is not as written.
PublishedIndex indexOf(const Json& index, Members& m) {
    PublishedIndex out;
    out.generator = m.text(index, "the index", "generator");
    out.title = m.text(index, "the index", "title");
    out.effective = m.text(index, "the index", "effective");
    out.set = m.text(index, "the index", "set");
    out.palette = m.text(index, "the index", "palette");
    out.paper = m.text(index, "the index", "paper");
    for (const Json& p : m.list(index, "the index", "plates")) out.plates.push_back(plateOf(p, m));
    for (const Json& b : m.list(index, "the index", "booklets"))
        if (m.object(b, "a booklet"))
            out.booklets.push_back({m.path(b.contains("file") ? b["file"] : Json(), "a booklet's 'file'"), m.text(b, "a booklet", "key")});
    out.compared = index.contains("previous");
    if (out.compared && m.object(index["previous"], "the index's 'previous'"))
        out.previousEffective = m.text(index["previous"], "the index's 'previous'", "effective");
    for (const Json& r : m.list(index, "the index", "removed", out.compared))
        if (m.object(r, "a removed plate"))
            out.removed.push_back({m.fileName(r, "a removed plate"), m.text(r, "a removed plate", "airport"),
                                   m.text(r, "a removed plate", "procedure")});
    for (const Json& u : m.list(index, "the index", "unread", false))
        if (m.object(u, "an unread file"))
            out.unread.push_back({m.text(u, "an unread file", "file"), m.text(u, "an unread file", "reason")});
    return out;
}

} // namespace

IndexReading readPublishedIndex(const OutsideFolder& folder) {
    IndexReading reading;
    if (!folder.holds(kIndexJson)) {
        reading.outcome = IndexReading::Outcome::Missing;
        return reading;
    }
    const OutsideFile file = folder.read(kIndexJson, kLargestIndex);
    if (file.ok() && !file.longer) return readIndexJson(file.bytes);
    reading.reason = !file.ok() ? file.reason : largerThanAnyIndex();
    return reading;
}

IndexReading readIndexJson(const std::string& bytes) {
    IndexReading reading;
    if (bytes.size() > kLargestIndex) {
        reading.reason = largerThanAnyIndex();
        return reading;
    }
    BoundedParse parse;
    if (!Json::sax_parse(bytes.begin(), bytes.end(), &parse)) {
        reading.reason = bytes.empty()                    ? "empty"
                         : parse.tooDeep                  ? "nested deeper than an index is"
                         : parse.errorAt > bytes.size()   ? "cut short at byte " + std::to_string(bytes.size())
                                                          : "not JSON at byte " + std::to_string(parse.errorAt - 1);
        return reading;
    }
    const Json& index = parse.root;
    const auto generator = index.is_object() ? index.find("generator") : index.end();
    if (!index.is_object() || generator == index.end() || !generator->is_string() ||
        !generator->get<std::string>().starts_with(kGeneratorPrefix)) {
        reading.outcome = IndexReading::Outcome::NotOurs;
        return reading;
    }
    Members members;
    reading.index = indexOf(index, members);
    reading.reason = members.problem;
    reading.outcome = reading.reason.empty() ? IndexReading::Outcome::Read : IndexReading::Outcome::Damaged;
    return reading;
}

} // namespace quorvan

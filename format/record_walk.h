#pragma once
// The one walk of a record stream: record after record from stream position 0, each whole, up
// to where the walk stops. Replay, the page text, the undo entries of a load and every tool walk
// the records with it, so that all of them stop at the same place and say the same position.
#include <cstddef>
#include <cstdint>
#include <span>

#include "format/plate_format.h"

namespace quorvan {

// Why a walk stopped.
enum class WalkStop : uint8_t {
    EndByte,     // at the end byte
    EndOfBytes,  // the bytes ended where a record would start
    UnknownType, // at a type byte no record type has
    CutRecord,   // before a record whose fields or characters run past the end of the bytes
};

// A whole record of the stream.
struct Record {
    size_t position = 0;                 // of its type byte, in the stream (after the header)
    const RecordLayout* layout = nullptr;
    std::span<const uint8_t> bytes;      // the type byte, the fields and any characters

    RecordType type() const { return layout->type; }
    // The value of field `i` of the layout.
    uint16_t field(size_t i) const {
        const uint8_t* at = bytes.data() + fieldOffset(*layout, i);
        return layout->fields[i].width == 2 ? wordAt(at) : at[0];
    }
    // The characters after the fields; none for a record type without them.
    std::span<const uint8_t> chars() const { return bytes.subspan(layout->size); }
};

// A record's fields read in the order the record holds them, as replay takes them.
class FieldReader {
public:
    explicit FieldReader(const Record& record) : at_(record.bytes.data() + 1) {}
    uint8_t byte() { return *at_++; }
    uint16_t word() {
        const uint16_t v = wordAt(at_);
        at_ += 2;
        return v;
    }

private:
    const uint8_t* at_;
};

// for (RecordWalk walk(stream); walk.next();) { ... walk.record() ... }, then walk.stop() and
// walk.position() say where and why it stopped.
class RecordWalk {
public:
    explicit RecordWalk(std::span<const uint8_t> stream) : stream_(stream) {}

    // On to the next whole record; false where the walk stops (and at every call after).
    bool next() {
        position_ = next_;
        const size_t size = sizeAt(stream_, position_, stop_);
        if (size == 0) return false;
        record_ = {position_, layoutOf(stream_[position_]), stream_.subspan(position_, size)};
        next_ = position_ + size;
        return true;
    }
    const Record& record() const { return record_; }
    // The stream position of the record next() gave, or, once it gave none, where the walk
    // stopped: the end byte, the unknown type byte or the cut record, or the end of the bytes.
    size_t position() const { return position_; }
    // Once next() gave no record: why.
    WalkStop stop() const { return stop_; }
    // The type byte where the walk stopped (of the cut record, the unknown type).
    uint8_t stopType() const { return position_ < stream_.size() ? stream_[position_] : 0; }
    // After a stop at the end byte: the bytes behind it.
    size_t bytesAfterEnd() const { return stream_.size() - position_ - 1; }

private:
    // The size of the whole record at stream position `at`, or 0 where a walk stops there, with
    // `stop` saying why. A record's character count is read only when its fields are there to read.
    static size_t sizeAt(std::span<const uint8_t> stream, size_t at, WalkStop& stop) {
        if (at >= stream.size()) {
            stop = WalkStop::EndOfBytes;
            return 0;
        }
        const RecordLayout* layout = layoutOf(stream[at]);
        if (layout == nullptr) {
            stop = stream[at] == kEndByte ? WalkStop::EndByte : WalkStop::UnknownType;
            return 0;
        }
        const size_t left = stream.size() - at;
        size_t size = layout->size;
        if (hasCharacters(*layout) && size <= left)
            size += wordAt(stream.data() + at + fieldOffset(*layout, static_cast<size_t>(layout->countField)));
        if (size > left) {
            stop = WalkStop::CutRecord;
            return 0;
        }
        return size;
    }

    std::span<const uint8_t> stream_;
    size_t position_ = 0, next_ = 0;
    WalkStop stop_ = WalkStop::EndOfBytes;
    Record record_;
};

// The stream of a plate file that holds at least its header: the bytes after the header.
inline std::span<const uint8_t> streamOf(std::span<const uint8_t> file) { return file.subspan(kHeaderSize); }

} // namespace quorvan

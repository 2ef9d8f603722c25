// Text as plate-tool assemble meets it: the assembler's answer, and every plate it makes taken
// round through the dump.
#include <nlohmann/json.hpp>

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "document/plate_buffer.h"
#include "fuzz_entries.h"
#include "fuzz_support.h"
#include "tools/plate_assemble.h"
#include "tools/plate_dump.h"

namespace quorvan::fuzz {

namespace {

struct DumpForm {
    DumpOptions options;
    const char* name;
};
constexpr DumpForm kDumpForms[] = {
    {{false, true}, "the text"},
    {{false, false}, "the text without offsets"},
    {{true, true}, "the JSON"},
    {{true, false}, "the JSON without offsets"},
};

bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && sameBytes(reinterpret_cast<const uint8_t*>(a.data()),
                                             reinterpret_cast<const uint8_t*>(b.data()), a.size());
}

// The assembler's answer, or a failure line when it throws: plate-tool would then say only
// that it stopped, not what is wrong with the text.
bool assemble(std::string_view text, Assembled& out, const std::string& what, std::string& failures) {
    try {
        out = assemblePlate(text);
        return true;
    } catch (const std::exception& e) {
        fail(failures, what + ": the assembler threw " + e.what());
    } catch (...) {
        fail(failures, what + ": the assembler threw");
    }
    return false;
}

// A plate the assembler made: a whole plate file whose records end at its end byte, the last
// byte; and in each form of the dump, its text assembles to the same bytes, and those dump to
// the same text again.
void checkPlate(const Bytes& plate, std::string& failures) {
    if (plate.size() < kHeaderSize + 1u || plate.size() > kPlateBufferSize || !checkMagic(plate.data()) ||
        plate.back() != kEndByte) {
        fail(failures, "assembled " + std::to_string(plate.size()) + " bytes that are no whole plate file");
        return;
    }
    const StreamWalk walk = walkStream(plate.data() + kHeaderSize, plate.size() - kHeaderSize);
    if (walk.stop != plate.size() - kHeaderSize - 1) {
        fail(failures, "the assembled records end at " + std::to_string(walk.stop) + ", not at the end byte");
        return;
    }
    for (const DumpForm& form : kDumpForms) {
        std::string text;
        if (dumpPlate(plate, form.options, text) != DumpStatus::Sound) {
            fail(failures, std::string(form.name) + ": an assembled plate does not dump as sound");
            continue;
        }
        Assembled again;
        if (!assemble(text, again, form.name, failures)) continue;
        if (!again.ok()) {
            fail(failures, std::string(form.name) + " of an assembled plate does not assemble: " + again.error);
            continue;
        }
        if (!sameBytes(again.bytes, plate)) {
            fail(failures, std::string(form.name) + " of an assembled plate assembles to other bytes");
            continue;
        }
        std::string textAgain;
        dumpPlate(again.bytes, form.options, textAgain);
        if (!sameText(textAgain, text)) fail(failures, std::string(form.name) + ": the round trip is no fixed point");
    }
}

} // namespace

std::string runPlateAssemble(const uint8_t* data, size_t size) {
    std::string failures;
    Assembled plate;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!assemble(text, plate, "the input", failures)) return failures;
    if (!plate.ok()) {
        // One line, which plate-tool prints after the text's name, with no byte that could steer
        // a terminal.
        if (!oneInertLine(plate.error)) fail(failures, "the error is more than one inert line: " + plate.error);
        if (!plate.bytes.empty()) fail(failures, "an error came with bytes");
        return failures;
    }
    checkPlate(plate.bytes, failures);
    return failures;
}

} // namespace quorvan::fuzz

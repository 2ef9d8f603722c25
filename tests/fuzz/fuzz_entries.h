#pragma once
// What each fuzz target does with one input. The libFuzzer programs of this directory and the
// regression test of the normal build call the same functions, so that every input kept under
// regressions/ runs exactly as it ran when the fuzzer found it.
//
// Each function returns an empty string when every check held and otherwise says which check
// failed. A crash, a read or write outside a buffer or undefined behaviour is caught by the
// sanitizers instead.
#include <cstddef>
#include <cstdint>
#include <string>

namespace quorvan::fuzz {

// A plate file, in targets that replay it at most twice each: the editor's DISPLAY and the
// viewer beside a user.shp, whose pictures must agree; the viewer with and without a user.shp;
// the display keys over every text page in the editor's DISPLAY and in the viewer; the
// editor's LOAD.
std::string runPlateFile(const uint8_t* data, size_t size);
std::string runPlateFileViewer(const uint8_t* data, size_t size);
std::string runPlateFileKeys(const uint8_t* data, size_t size);
std::string runPlateFileViewerKeys(const uint8_t* data, size_t size);
std::string runPlateFileLoad(const uint8_t* data, size_t size);

// The same bytes as plate-tool dump meets them: its answer and its walk against the format's.
// A target of its own over the plate_file corpus, so that each of the two stays fast.
std::string runPlateDump(const uint8_t* data, size_t size);

// A user.shp, then a plate that places every symbol slot (and indices past the table), the
// preview of every selection and F3 with each, in the editor or in the viewer: a target for
// each program over the same corpus, so that each stays fast.
std::string runUserSymbolsEditor(const uint8_t* data, size_t size);
std::string runUserSymbolsViewer(const uint8_t* data, size_t size);

// The title decoder on the bytes as a picture of the title's layout.
std::string runTitleDecoder(const uint8_t* data, size_t size);
// The title decoder on the bytes as the pixels of a picture that the build's encoder has turned
// into a code stream. A target of its own over the title_decoder corpus.
std::string runTitleRoundTrip(const uint8_t* data, size_t size);

// The editor driven by the bytes as keys in a scratch directory holding seed plates (the
// first byte chooses which), the plate's invariants checked after every key and every file
// the session saves compared with the buffer it was saved from; the input's end is a quit
// request.
std::string runEditingSession(const uint8_t* data, size_t size);

// The bytes as text for plate-tool assemble: its answer, and every plate it makes dumped in
// each form, assembled again to the same plate and dumped again to the same text.
std::string runPlateAssemble(const uint8_t* data, size_t size);

// The viewer from start to end over a folder of the plates (and the user.shp) the input holds,
// driven by its keys: it writes no file, records nothing, shows each plate as a viewer started
// on it does and ends only as its keys say.
std::string runViewerSession(const uint8_t* data, size_t size);

// Two plate files for plate-tool diff: its edit script as text and as JSON against each other
// and against the records, a plate against itself, and the picture of what changed.
std::string runPlateDiff(const uint8_t* data, size_t size);

} // namespace quorvan::fuzz

#pragma once
// The file-size limit (ulimit -f) met as a full disk is met.

namespace quorvan {

// By default a write past the limit ends the process with SIGXFSZ, in the middle of whatever
// it was writing. Ignored, the write fails with EFBIG and takes the path every other failed
// write takes (" -DISK ERR- ", a message, the old file kept). Each program calls this first.
void ignoreFileSizeLimitSignal();

} // namespace quorvan

/*
 * Sets the disposition of SIGXFSZ to ignore for the whole process.
 */
#include "platform/file_size_limit.h"

#include <csignal>

namespace quorvan {

void ignoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

} // namespace quorvan

#include "tools/publish/sha256.h"

#include <nettle/sha2.h>

namespace quorvan {

static_assert(SHA256_DIGEST_SIZE == std::tuple_size_v<Sha256>);

Sha256 sha256Of(const void* data, size_t size) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, size, static_cast<const uint8_t*>(data));
    Sha256 digest;
    sha256_digest(&context, digest.size(), digest.data());
    return digest;
}

std::string hexOf(const Sha256& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : digest) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

} // namespace quorvan

/*
 * Computes SHA-256 through Nettle, either in one call or over parts added in turn, and writes a
 * digest as hexadecimal text.
 */
#include "tools/publish/sha256.h"

#include <nettle/sha2.h>

namespace quorvan {

// Nettle writes the digest straight into the array, so the two sizes must agree.
static_assert(SHA256_DIGEST_SIZE == std::tuple_size_v<Sha256>);

Sha256 sha256Of(const void* data, size_t size) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, size, static_cast<const uint8_t*>(data));
    Sha256 digest;
    sha256_digest(&context, digest.size(), digest.data());
    return digest;
}

struct Sha256Stream::Context {
    sha256_ctx nettle;
};

Sha256Stream::Sha256Stream() : context_(std::make_unique<Context>()) { sha256_init(&context_->nettle); }

// Defined here because unique_ptr needs the whole Context to delete it.
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::add(std::string_view bytes) {
    sha256_update(&context_->nettle, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
}

Sha256 Sha256Stream::digest() {
    Sha256 digest;
    // Nettle also resets the context here: bytes added afterwards begin a new hash.
    sha256_digest(&context_->nettle, digest.size(), digest.data());
    return digest;
}

std::string hexOf(const Sha256& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : digest) {
        // High half first: 0x3c gives "3", then "c".
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

} // namespace quorvan

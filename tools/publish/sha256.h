#pragma once
// SHA-256 (FIPS 180-4): what names a plate's bytes in a published set, so that a publish again
// knows the plates that did not change. Nettle's, which Debian ships as libnettle8.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quorvan {

using Sha256 = std::array<uint8_t, 32>;

Sha256 sha256Of(const void* data, size_t size);
inline Sha256 sha256Of(std::string_view bytes) { return sha256Of(bytes.data(), bytes.size()); }

// The SHA-256 of bytes that come a part at a time (a file as it is written).
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;
    void add(std::string_view bytes);
    Sha256 digest();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// The 64 hexadecimal digits, in small letters.
std::string hexOf(const Sha256& digest);

} // namespace quorvan

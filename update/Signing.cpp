#include "update/Signing.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "update/UpdateMessages.h"

namespace veldin::update {
namespace {

// Every entry point calls this first; sodium_init() picks the fastest code for the CPU and
// opens the random source, and the static makes that happen once even across threads.
void SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not start");
}

// The PKCS #8 form of an Ed25519 private key is 48 bytes of DER, always the same 16-byte
// head and then the 32-byte seed:
//   30 2e                 SEQUENCE, 46 bytes
//     02 01 00            INTEGER 0 (version)
//     30 05 06 03 2b 65 70  SEQUENCE { OID 1.3.101.112 (Ed25519) }
//     04 22 04 20 <seed>  OCTET STRING { OCTET STRING, 32 bytes }
constexpr std::array<std::uint8_t, 16> kPkcs8Head = {0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06,
                                                     0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20};
constexpr std::size_t kDerSize = kPkcs8Head.size() + 32;
constexpr std::string_view kBegin = "-----BEGIN PRIVATE KEY-----";
constexpr std::string_view kEnd = "-----END PRIVATE KEY-----";
constexpr std::string_view kBlanks = " \t\r\n";
// A key file is a few lines; anything much larger is not one, and is not read whole.
constexpr std::size_t kMaxPemSize = 4096;

std::string_view Trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// The seed from the text of a PEM file: one armoured block and nothing but blanks around it.
std::optional<std::array<std::uint8_t, 32>> SeedFromPem(std::string_view pem) {
    pem = Trimmed(pem);
    if (!pem.starts_with(kBegin) || !pem.ends_with(kEnd) || pem.size() < kBegin.size() + kEnd.size())
        return std::nullopt;
    const std::string_view body = pem.substr(kBegin.size(), pem.size() - kBegin.size() - kEnd.size());
    if (body.find('-') != std::string_view::npos) return std::nullopt; // a second block, or headers
    std::array<std::uint8_t, kDerSize> der{};
    std::size_t derSize = 0;
    // The whole body must decode (no end pointer is asked for), padding included, to at
    // most 48 bytes; line breaks and blanks between the groups are skipped.
    const int decoded = sodium_base642bin(der.data(), der.size(), body.data(), body.size(), " \t\r\n", &derSize,
                                          nullptr, sodium_base64_VARIANT_ORIGINAL);
    std::optional<std::array<std::uint8_t, 32>> seed;
    if (decoded == 0 && derSize == kDerSize && std::equal(kPkcs8Head.begin(), kPkcs8Head.end(), der.begin())) {
        seed.emplace();
        std::copy(der.begin() + kPkcs8Head.size(), der.end(), seed->begin());
    }
    sodium_memzero(der.data(), der.size());
    return seed;
}

std::string PemFromSeed(const std::array<std::uint8_t, 32>& seed) {
    std::array<std::uint8_t, kDerSize> der{};
    std::copy(kPkcs8Head.begin(), kPkcs8Head.end(), der.begin());
    std::copy(seed.begin(), seed.end(), der.begin() + kPkcs8Head.size());
    // 48 bytes are 64 base64 digits: one line, as PEM wants lines of at most 64.
    std::array<char, sodium_base64_ENCODED_LEN(kDerSize, sodium_base64_VARIANT_ORIGINAL)> b64{};
    sodium_bin2base64(b64.data(), b64.size(), der.data(), der.size(), sodium_base64_VARIANT_ORIGINAL);
    std::string pem = std::string(kBegin) + "\n" + b64.data() + "\n" + std::string(kEnd) + "\n";
    sodium_memzero(der.data(), der.size());
    sodium_memzero(b64.data(), b64.size());
    return pem;
}

// The 64-byte secret key libsodium signs with (seed, then public key), wiped when done.
struct ExpandedKey {
    explicit ExpandedKey(const std::array<std::uint8_t, 32>& seed) {
        SodiumReady();
        crypto_sign_seed_keypair(pub.data(), secret.data(), seed.data());
    }
    ~ExpandedKey() { sodium_memzero(secret.data(), secret.size()); }
    ExpandedKey(const ExpandedKey&) = delete;
    ExpandedKey& operator=(const ExpandedKey&) = delete;

    PublicKey pub{};
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret{};
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

Digest Sha256(std::span<const std::uint8_t> bytes) {
    static_assert(crypto_hash_sha256_BYTES == Digest{}.size());
    SodiumReady();
    Digest d{};
    crypto_hash_sha256(d.data(), bytes.data(), bytes.size());
    return d;
}

SigningKey SigningKey::Generate() {
    SodiumReady();
    SigningKey k;
    randombytes_buf(k.seed_.data(), k.seed_.size());
    return k;
}

Result<SigningKey> SigningKey::Load(const std::filesystem::path& pemFile) {
    const auto bad = Fail(std::string(text::kPublishBadKey) + pemFile.string());
    std::ifstream in(pemFile, std::ios::binary);
    if (!in) return bad;
    std::string pem(kMaxPemSize + 1, '\0');
    in.read(pem.data(), static_cast<std::streamsize>(pem.size()));
    pem.resize(static_cast<std::size_t>(in.gcount()));
    const bool whole = in.eof() && pem.size() <= kMaxPemSize;
    auto seed = whole ? SeedFromPem(pem) : std::nullopt;
    sodium_memzero(pem.data(), pem.size());
    if (!seed) return bad;
    SigningKey k;
    k.seed_ = *seed;
    sodium_memzero(seed->data(), seed->size());
    return k;
}

bool SigningKey::save(const std::filesystem::path& pemFile) const {
    std::string pem = PemFromSeed(seed_);
    std::error_code ec;
    std::filesystem::remove(pemFile, ec);
    // Made new ("x") and narrowed to the owner before the key is written into it.
    std::FILE* f = std::fopen(pemFile.string().c_str(), "wbx");
    bool written = false;
    if (f) {
        std::filesystem::permissions(pemFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     ec);
        written = !ec && std::fwrite(pem.data(), 1, pem.size(), f) == pem.size();
        written = std::fclose(f) == 0 && written;
    }
    sodium_memzero(pem.data(), pem.size());
    return written;
}

PublicKey SigningKey::publicKey() const { return ExpandedKey(seed_).pub; }

SignatureBytes SigningKey::sign(std::span<const std::uint8_t> message) const {
    static_assert(crypto_sign_BYTES == SignatureBytes{}.size());
    const ExpandedKey key(seed_);
    SignatureBytes sig{};
    crypto_sign_detached(sig.data(), nullptr, message.data(), message.size(), key.secret.data());
    return sig;
}

bool VerifySignature(const PublicKey& key, std::span<const std::uint8_t> message, const SignatureBytes& signature) {
    SodiumReady();
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), key.data()) == 0;
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        s.push_back(kDigits[b >> 4]);
        s.push_back(kDigits[b & 15]);
    }
    return s;
}

std::optional<std::vector<std::uint8_t>> FromHex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return out;
}

std::optional<PublicKey> ParsePublicKey(std::string_view hex) {
    auto bytes = FromHex(hex);
    if (!bytes || bytes->size() != PublicKey{}.size()) return std::nullopt;
    PublicKey k{};
    std::copy(bytes->begin(), bytes->end(), k.begin());
    return k;
}

std::optional<std::vector<PublicKey>> ParseKeyList(std::string_view text) {
    std::vector<PublicKey> keys;
    constexpr std::string_view kGaps = " \t\r\n,";
    std::size_t pos = 0;
    while ((pos = text.find_first_not_of(kGaps, pos)) != std::string_view::npos) {
        const std::size_t end = std::min(text.find_first_of(kGaps, pos), text.size());
        auto key = ParsePublicKey(text.substr(pos, end - pos));
        if (!key) return std::nullopt;
        keys.push_back(*key);
        pos = end;
    }
    return keys;
}

} // namespace veldin::update

// The signed manifest of an update and the Ed25519 keys that sign it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "core/MemorySettingsStore.h"
#include "tests/support/TestSupport.h"
#include "update/Manifest.h"
#include "update/TrustedKeys.h"
#include "update/UpdateMessages.h"

namespace veldin::update {
namespace {

namespace fs = std::filesystem;
using veldin::test::ReadFile;
using veldin::test::ScriptedUi;
using veldin::test::TempDir;
using veldin::test::WriteFile;

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }
std::string Text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

std::vector<ManifestFile> SomeFiles() {
    return {DescribeFile("veldin.ex_", Bytes("packed launcher"), 0755),
            DescribeFile("read me.tx_", Bytes("text with a blank in its name"), 0644),
            DescribeFile("veldin.ver", Bytes("DPUO"), 0600)};
}

TEST(Manifest, SignedListReadsBackAndVerifies) {
    const SigningKey key = SigningKey::Generate();
    const auto bytes = SignManifest(1796729400, SomeFiles(), key);
    auto m = ParseManifest(bytes);
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->files, SomeFiles());
    EXPECT_EQ(m->key, key.publicKey());
    EXPECT_EQ(m->published, 1796729400u);
    EXPECT_EQ(m->signedBytes, WriteManifestBody(1796729400, SomeFiles()));
    const PublicKey trusted[] = {key.publicKey()};
    EXPECT_TRUE(CheckSignature(*m, trusted).ok());
    EXPECT_TRUE(CheckFile(*m, "read me.tx_", Bytes("text with a blank in its name")).ok());
    EXPECT_FALSE(CheckFile(*m, "other.tx_", Bytes("")).ok()); // not listed
}

TEST(Manifest, EveryChangeBreaksTheSignature) {
    const SigningKey key = SigningKey::Generate();
    const PublicKey trusted[] = {key.publicKey()};
    const std::string good = Text(SignManifest(1796729400, SomeFiles(), key));
    // Each replacement keeps the strict form, so only the signature can catch it.
    const std::pair<std::string, std::string> edits[] = {
        {"0755", "0775"}, {"read me", "read mf"}, {"file 0600 4 ", "file 0600 5 "}, {"published 17", "published 27"}};
    for (const auto& [from, to] : edits) {
        std::string forged = good;
        forged.replace(forged.find(from), from.size(), to);
        auto m = ParseManifest(Bytes(forged));
        ASSERT_TRUE(m.ok()) << to;
        const Status s = CheckSignature(*m, trusted);
        ASSERT_FALSE(s.ok()) << to;
        EXPECT_EQ(s.failure().text, text::kManifestBadSignature);
    }
    auto m = ParseManifest(Bytes(good));
    ASSERT_TRUE(m.ok());
    const Status s = CheckSignature(*m, {});
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.failure().text, std::string(text::kManifestUnknownKey) + ToHex(key.publicKey()));
}

TEST(Manifest, OnlyTheStrictFormIsRead) {
    const std::string hash(64, 'a'), key(64, 'b'), sig(128, 'c');
    const std::string head = "VELDIN update manifest 1\npublished 1796729400\n";
    const std::string tail = "signature " + key + " " + sig + "\n";
    const auto line = [&](std::string mode, std::string size, std::string h, std::string name) {
        return "file " + mode + " " + size + " " + h + " " + name + "\n";
    };
    ASSERT_TRUE(ParseManifest(Bytes(head + line("0644", "0", hash, "a") + tail)).ok());
    ASSERT_TRUE(ParseManifest(Bytes(head + tail)).ok());
    const std::string bad[] = {
        "",
        head,
        "VELDIN update manifest 2\npublished 1\n" + tail,
        "VELDIN update manifest 1\n" + tail,                                      // no date
        "VELDIN update manifest 1\npublished 01\n" + tail,
        "VELDIN update manifest 1\npublished \n" + tail,
        "VELDIN update manifest 1\npublished 4294967296\n" + tail,
        "VELDIN update manifest 1\npublished 1 \n" + tail,
        "VELDIN update manifest 1\npublished 1\npublished 2\n" + tail,
        head + line("0644", "1", hash, "a") + line("0644", "2", hash, "a") + tail, // listed twice
        head + line("644", "1", hash, "a") + tail,
        head + line("0800", "1", hash, "a") + tail,
        head + line("1644", "1", hash, "a") + tail,
        head + line("0644", "01", hash, "a") + tail,
        head + line("0644", "4294967296", hash, "a") + tail,
        head + line("0644", "1", std::string(64, 'A'), "a") + tail,
        head + line("0644", "1", std::string(63, 'a'), "a") + tail,
        head + line("0644", "1", hash, "../a") + tail,
        head + line("0644", "1", hash, "") + tail,
        head + line("0644", "1", hash, std::string(256, 'n')) + tail,
        head + "file  0644 1 " + hash + " a\n" + tail,
        head + "file 0644 1 " + hash + " a\r\n" + tail,
        head + tail + "\n",
        head + tail + line("0644", "1", hash, "a"),
        head + "signature " + key + " " + sig + "0\n",
        head + "signature " + key + "  " + sig + "\n",
        head + "signature " + key + " " + sig,
    };
    for (const auto& b : bad) {
        auto m = ParseManifest(Bytes(b));
        ASSERT_FALSE(m.ok()) << b;
        EXPECT_EQ(m.failure().text, text::kDetailsCorrupted);
    }
}

TEST(Signing, Sha256KnownAnswers) {
    EXPECT_EQ(ToHex(Sha256(Bytes(""))), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ToHex(Sha256(Bytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The first Ed25519 test vector of RFC 8032 (section 7.1): its seed in a PEM file as
// openssl writes it, the public key it makes and its signature of the empty message. Saved
// again, the file is byte for byte the same.
constexpr std::string_view kRfcPem = "-----BEGIN PRIVATE KEY-----\n"
                                     "MC4CAQAwBQYDK2VwBCIEIJ1hsZ3v/VpguoRK9JLsLMREScVpezJpGXA7rAMcrn9g\n"
                                     "-----END PRIVATE KEY-----\n";
constexpr std::string_view kRfcPublic = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

TEST(Signing, Rfc8032VectorThroughTheKeyFile) {
    TempDir dir;
    WriteFile(dir / "rfc.pem", Bytes(kRfcPem));
    auto key = SigningKey::Load(dir / "rfc.pem");
    ASSERT_TRUE(key.ok()) << key.failure().text;
    EXPECT_EQ(ToHex(key->publicKey()), kRfcPublic);
    const auto sig = key->sign({});
    EXPECT_EQ(ToHex(sig), "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555f"
                          "b8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
    EXPECT_TRUE(VerifySignature(key->publicKey(), {}, sig));
    EXPECT_FALSE(VerifySignature(key->publicKey(), Bytes("x"), sig));
    auto bent = sig;
    bent[63] ^= 0x01;
    EXPECT_FALSE(VerifySignature(key->publicKey(), {}, bent));
    ASSERT_TRUE(key->save(dir / "again.pem"));
    EXPECT_EQ(Text(ReadFile(dir / "again.pem")), kRfcPem);
}

// What a key file may look like around the key, and what it may not.
TEST(Signing, KeyFileForms) {
    const std::string body = "MC4CAQAwBQYDK2VwBCIEIJ1hsZ3v/VpguoRK9JLsLMREScVpezJpGXA7rAMcrn9g";
    const auto pem = [](const std::string& b) {
        return "-----BEGIN PRIVATE KEY-----\n" + b + "\n-----END PRIVATE KEY-----\n";
    };
    // The same DER with one byte changed: 47 or 49 bytes long, or of another key type.
    const auto der = [&](std::string_view change) {
        std::string b = body;
        b.replace(0, change.size(), change);
        return pem(b);
    };
    struct Case {
        const char* what;
        std::string text;
        bool loads;
    };
    const Case cases[] = {
        {"line ends CR LF", "-----BEGIN PRIVATE KEY-----\r\n" + body + "\r\n-----END PRIVATE KEY-----\r\n", true},
        {"body on two lines", pem(body.substr(0, 20) + "\n" + body.substr(20)), true},
        {"blanks around", "\n\n  " + pem(body) + "\n\n", true},
        {"empty file", "", false},
        {"no armour", body + "\n", false},
        {"no end line", "-----BEGIN PRIVATE KEY-----\n" + body + "\n", false},
        {"other label", "-----BEGIN EC PRIVATE KEY-----\n" + body + "\n-----END EC PRIVATE KEY-----\n", false},
        {"a character outside base64", pem(body.substr(0, 63) + "!"), false},
        {"base64 cut short", pem(body.substr(0, 60)), false},
        {"47 bytes", pem("MC0CAQAwBQYDK2VwBCEEH51hsZ3v/VpguoRK9JLsLMREScVpezJpGXA7rAMcrn8="), false},
        {"49 bytes, one more", pem(body + "AA=="), false},
        {"X25519 key", der("MC4CAQAwBQYDK2VuBCIEI"), false},
        {"version 1", der("MC4CAQEw"), false},
        {"text after the block", pem(body) + "trailing\n", false},
        {"encrypted", "-----BEGIN PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\n" + body + "\n-----END PRIVATE KEY-----\n",
         false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        WriteFile(dir / "k.pem", Bytes(c.text));
        auto k = SigningKey::Load(dir / "k.pem");
        ASSERT_EQ(k.ok(), c.loads) << c.what;
        if (c.loads) {
            EXPECT_EQ(ToHex(k->publicKey()), kRfcPublic) << c.what;
        } else {
            EXPECT_EQ(k.failure().text, std::string(text::kPublishBadKey) + (dir / "k.pem").string()) << c.what;
        }
    }
    for (const fs::path& p : {dir / "missing.pem", dir.path()}) {
        auto k = SigningKey::Load(p);
        ASSERT_FALSE(k.ok()) << p;
        EXPECT_EQ(k.failure().text, std::string(text::kPublishBadKey) + p.string());
    }
}

// Keys and signatures as the openssl tool makes and checks them: a key it generated signs
// here, and it verifies what was signed here.
TEST(Signing, AgreesWithTheOpensslTool) {
    TempDir dir;
    const auto run = [](const QStringList& args) {
        QProcess p;
        p.start("openssl", args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const QString pem = QString::fromStdString((dir / "k.pem").string());
    ASSERT_EQ(run({"genpkey", "-algorithm", "ed25519", "-out", pem}), 0);
    auto key = SigningKey::Load(dir / "k.pem");
    ASSERT_TRUE(key.ok());
    const auto message = Bytes("VELDIN update manifest 1\n");
    const auto sig = key->sign(message);
    WriteFile(dir / "m", message);
    WriteFile(dir / "s", {sig.begin(), sig.end()});
    const QString m = QString::fromStdString((dir / "m").string()), s = QString::fromStdString((dir / "s").string());
    EXPECT_EQ(run({"pkeyutl", "-verify", "-inkey", pem, "-rawin", "-in", m, "-sigfile", s}), 0);
    auto bent = sig;
    bent[0] ^= 1;
    WriteFile(dir / "s", {bent.begin(), bent.end()});
    EXPECT_NE(run({"pkeyutl", "-verify", "-inkey", pem, "-rawin", "-in", m, "-sigfile", s}), 0);

    // ... and the other way round: a key saved here is read by the tool, and its
    // public half is the one the tool derives.
    const SigningKey mine = SigningKey::Generate();
    ASSERT_TRUE(mine.save(dir / "mine.pem"));
    EXPECT_EQ(fs::status(dir / "mine.pem").permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
    const QString minePem = QString::fromStdString((dir / "mine.pem").string());
    const QString pub = QString::fromStdString((dir / "pub.der").string());
    ASSERT_EQ(run({"pkey", "-in", minePem, "-pubout", "-outform", "DER", "-out", pub}), 0);
    const auto der = ReadFile(dir / "pub.der");
    ASSERT_GE(der.size(), 32u);
    EXPECT_TRUE(std::equal(der.end() - 32, der.end(), mine.publicKey().begin()));
    auto again = SigningKey::Load(dir / "mine.pem");
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->publicKey(), mine.publicKey());
    EXPECT_TRUE(VerifySignature(mine.publicKey(), message, again->sign(message)));
    EXPECT_FALSE(VerifySignature(mine.publicKey(), message, sig));
}

TEST(TrustedKeys, BuiltInKeyAndTheListedOnes) {
    const std::string a(64, '1'), b = std::string(62, 'f') + "0e";
    struct Case {
        std::string setting;
        std::size_t keys; // besides the built-in one
        bool warned;
    };
    const Case cases[] = {{a, 1, false}, {a + " " + b, 2, false}, {"\n" + a + ",\t" + b + "\r\n", 2, false},
                          {"", 0, false}, {a + " x", 0, true}, {a.substr(1), 0, true}, {a + b, 0, true}};
    for (const auto& c : cases) {
        MemorySettingsStore store;
        ScriptedUi ui;
        ASSERT_TRUE(store.write("", "Update Keys", RegType::Sz, Bytes(c.setting)));
        const auto keys = TrustedKeys(store, ui);
        ASSERT_EQ(keys.size(), 1 + c.keys) << c.setting;
        EXPECT_EQ(keys[0], BuiltInUpdateKey());
        if (c.keys > 0) {
            EXPECT_EQ(ToHex(keys[1]), a);
        }
        if (c.keys > 1) {
            EXPECT_EQ(ToHex(keys[2]), b);
        }
        EXPECT_EQ(ui.shown().size(), c.warned ? 1u : 0u) << c.setting;
    }
    MemorySettingsStore none;
    ScriptedUi ui;
    EXPECT_EQ(TrustedKeys(none, ui).size(), 1u);
    EXPECT_NE(BuiltInUpdateKey(), PublicKey{});
}

} // namespace
} // namespace veldin::update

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
    EXPECT_FALSE(CheckFile(*m, "read me.tx_", Bytes("text with a blank in its name!")).ok());
    EXPECT_FALSE(CheckFile(*m, "read me.tx_", Bytes("Text with a blank in its name")).ok());
    EXPECT_FALSE(CheckFile(*m, "other.tx_", Bytes("")).ok());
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
    const PublicKey strangers[] = {SigningKey::Generate().publicKey()};
    const Status s = CheckSignature(*m, strangers);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.failure().text, std::string(text::kManifestUnknownKey) + ToHex(key.publicKey()));
    EXPECT_FALSE(CheckSignature(*m, {}).ok());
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
        "VELDIN update manifest 1\n" + line("0644", "1", hash, "a") + tail,       // no date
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
        head + line("0644", "-1", hash, "a") + tail,
        head + line("0644", "1", std::string(64, 'A'), "a") + tail,
        head + line("0644", "1", std::string(63, 'a'), "a") + tail,
        head + line("0644", "1", std::string(64, 'g'), "a") + tail,
        head + line("0644", "1", hash, "../a") + tail,
        head + line("0644", "1", hash, "sub/a") + tail,
        head + line("0644", "1", hash, "") + tail,
        head + line("0644", "1", hash, std::string(256, 'n')) + tail,
        head + "file  0644 1 " + hash + " a\n" + tail,
        head + "File 0644 1 " + hash + " a\n" + tail,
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

TEST(Signing, KeyFilesThatAreNotEd25519AreRefused) {
    TempDir dir;
    WriteFile(dir / "text.pem", Bytes("-----BEGIN PRIVATE KEY-----\nnot base64\n-----END PRIVATE KEY-----\n"));
    QProcess p;
    p.start("openssl", {"genpkey", "-algorithm", "x25519", "-out", QString::fromStdString((dir / "x.pem").string())});
    ASSERT_TRUE(p.waitForFinished(30000));
    for (const char* name : {"text.pem", "x.pem", "missing.pem"}) {
        auto k = SigningKey::Load(dir / name);
        ASSERT_FALSE(k.ok()) << name;
        EXPECT_EQ(k.failure().text, std::string(text::kPublishBadKey) + (dir / name).string());
    }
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

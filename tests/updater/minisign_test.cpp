/*
 * Checks the parsing of minisign keys and signatures and the verification of installer bytes
 * against them. Keys and signatures come from a fixture that signs in memory, and in one test from
 * the minisign tool itself. Verify chains the two parsers and the check as one call, so a test can
 * change one input and read off which stage refused it. WithLine and DecodeLine take a good
 * signature file apart and put it together again with one line replaced.
 */
#include "updater/service/minisign.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "library/image_data/base64.h"
#include "support/minisign_fixture.h"
#include "support/test_app.h"

namespace pinnacove::updater {
namespace {

using testing::Base64;
using testing::MinisignKey;

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are on disk, which a signature depends on. A file that
    // cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Status Verify(const std::string& publicKeyConfig, const std::string& signatureBase64, std::string_view bytes) {
    // The key is parsed first, then the signature, then the bytes are checked, and the first error
    // is returned. A case with a bad key therefore never reaches the signature.
    auto key = ParseMinisignPublicKey(publicKeyConfig);
    if (!key) return std::move(key).takeError();
    auto signature = ParseMinisignSignature(signatureBase64);
    if (!signature) return std::move(signature).takeError();
    return VerifyMinisign(*key, *signature, bytes);
}

// Replaces line `index` of a signature file (0-based) and gives the base64 of the result.
std::string WithLine(const std::string& file, std::size_t index, const std::string& line) {
    std::vector<std::string> lines;
    std::stringstream in(file);
    for (std::string one; std::getline(in, one);) lines.push_back(one);
    // at() throws if the file has no such line, so a wrong index cannot pass unnoticed.
    lines.at(index) = line;
    std::string out;
    for (const auto& one : lines) out += one + "\n";
    return Base64(out);
}

std::string DecodeLine(const std::string& base64) {
    // Text that does not decode becomes an empty string, so callers check the size before they
    // index into the result.
    auto bytes = icons::image_data::DecodeBase64Strict(base64);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(Minisign, AcceptsBothAlgorithmsAndTheKeyInEitherForm) {
    const MinisignKey key;
    const std::string installer = "MZ\x90\x00 an installer" + std::string(70000, 'x');
    // The prehashed form signs a hash of the file and the legacy form signs the file itself; both
    // have to pass with the same key.
    for (bool prehashed : {true, false}) {
        EXPECT_TRUE(Verify(key.PublicKeyConfig(), key.Signature(installer, prehashed), installer)) << prehashed;
        auto signature = ParseMinisignSignature(key.Signature(installer, prehashed));
        ASSERT_TRUE(signature) << signature.error();
        EXPECT_EQ(signature->algorithm, prehashed ? MinisignAlgorithm::kPrehashed : MinisignAlgorithm::kLegacy);
        // The parser drops the "trusted comment: " prefix and keeps the tab between the two
        // fields.
        EXPECT_EQ(signature->trustedComment, "timestamp:1767225600\tfile:setup.exe");
    }
    // Blanks around the configured key are trimmed before it is decoded.
    EXPECT_TRUE(Verify(" \t" + key.PublicKeyConfig() + "\n\u3000", key.Signature(installer), installer));
    // The key line alone, without its comment line, is the same key.
    const std::string file = key.PublicKeyFile();
    // Skips the comment line and takes the 56 base64 characters of the key: 2 bytes of algorithm,
    // 8 of key id and 32 of key make 42 bytes, and 42 / 3 * 4 = 56.
    const std::string line = file.substr(file.find('\n') + 1, 56);
    EXPECT_TRUE(Verify(line, key.Signature(installer), installer));
}

TEST(Minisign, StreamedPiecesVerifyLikeTheWhole) {
    const MinisignKey key;
    const std::string installer(200000, 'q');
    for (bool prehashed : {true, false}) {
        auto verifier = MinisignVerifier::Begin(*ParseMinisignPublicKey(key.PublicKeyConfig()),
                                                *ParseMinisignSignature(key.Signature(installer, prehashed)));
        ASSERT_TRUE(verifier) << verifier.error();
        // 200000 bytes make three pieces of 65536 and a last one of 3392, which substr shortens by
        // itself. The result must not depend on where the pieces are cut.
        for (std::size_t at = 0; at < installer.size(); at += 65536) verifier->Update(installer.substr(at, 65536));
        EXPECT_TRUE(verifier->Finish());
    }
}

// Each case spoils one input and names the error expected for it, so a refusal for some other
// reason also fails the test.
TEST(Minisign, RefusesEveryTamperedPart) {
    const MinisignKey key, otherKey;
    const std::string installer = "the signed installer bytes";
    const std::string file = key.SignatureFile(installer);
    std::string flipped = installer;
    // Changes one bit and leaves the length alone, so the size cannot give the change away.
    flipped[3] ^= 0x01;

    // The second line is 100 base64 characters with one padding sign, which gives 74 bytes:
    // algorithm in 0 to 1, key id in 2 to 9, signature in 10 to 73. The edits below rely on these
    // offsets.
    std::string signatureLine = DecodeLine(file.substr(file.find('\n') + 1, 100));
    ASSERT_EQ(signatureLine.size(), 74u);
    std::string unknownAlgorithm = signatureLine;
    unknownAlgorithm[0] = 'X';
    unknownAlgorithm[1] = 'x';
    std::string otherId = signatureLine;
    // Byte 2 is the first byte of the key id. The signature itself stays intact, so the refusal
    // comes from comparing ids.
    otherId[2] ^= 0x40;
    std::string badSignature = signatureLine;
    // Byte 40 lies inside the signature. The global signature covers these bytes too, so the
    // expected message also shows that the file's signature is checked before the global one.
    badSignature[40] ^= 0x01;
    // The time differs from the signed one in its last digit. The installer's own signature still
    // matches, and the global signature is what catches the change.
    const std::string tamperedComment = "trusted comment: timestamp:1767225601\tfile:setup.exe";

    struct Case {
        const char* name;
        std::string publicKey;
        std::string signature;
        std::string bytes;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"one flipped byte of the installer", key.PublicKeyConfig(), Base64(file), flipped,
         "the signature does not match the file"},
        {"a flipped signature byte", key.PublicKeyConfig(), WithLine(file, 1, Base64(badSignature)), installer,
         "the signature does not match the file"},
        {"a changed trusted comment", key.PublicKeyConfig(), WithLine(file, 2, tamperedComment), installer,
         "the signature's trusted comment does not match its global signature"},
        {"another key's id", key.PublicKeyConfig(), WithLine(file, 1, Base64(otherId)), installer,
         "the signature was made with another key"},
        {"signed by another key", key.PublicKeyConfig(), otherKey.Signature(installer), installer,
         "the signature was made with another key"},
        {"algorithm Xx", key.PublicKeyConfig(), WithLine(file, 1, Base64(unknownAlgorithm)), installer,
         "unsupported signature algorithm"},
        {"an empty signature", key.PublicKeyConfig(), "", installer, "the signature is empty"},
        {"a signature that is no base64", key.PublicKeyConfig(), "not*base64", installer,
         "the signature is not valid base64: "},
        {"a signature file of two lines", key.PublicKeyConfig(), Base64("untrusted comment: x\nRWQ=\n"), installer,
         "the signature is not a minisign signature file"},
        {"a short signature line", key.PublicKeyConfig(), WithLine(file, 1, Base64("EDshort")), installer,
         "the signature line has the wrong length"},
        {"an empty key", "  ", Base64(file), installer, "the public key is empty"},
        {"a key that is no base64", "%%%", Base64(file), installer, "the public key is not valid base64: "},
        {"a key file without its comment", Base64("RWQ=\nRWQ=\n"), Base64(file), installer,
         "the public key is not a minisign public key file"},
    };
    for (const Case& c : cases) {
        const Status verified = Verify(c.publicKey, c.signature, c.bytes);
        ASSERT_FALSE(verified) << c.name;
        // Compared as a prefix because the base64 messages go on with the decoder's own reason
        // after the colon.
        EXPECT_TRUE(verified.error().starts_with(c.error)) << c.name << ": " << verified.error();
    }
}

#ifndef _WIN32
// The minisign tool's own keys and signatures (a key made now, without a password).
TEST(Minisign, AcceptsTheToolsPrehashedAndLegacySignatures) {
    // A nonzero result means that the tool could not be run, and the test is skipped instead of
    // failed.
    if (std::system("minisign -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "the minisign tool is not installed";
    testing::TempDir dir;
    const auto at = [&](const char* name) { return (dir.path() / name).string(); };
    std::ofstream(at("setup.exe"), std::ios::binary) << "MZ tool-signed installer " << std::string(5000, 'z');
    // The -W option makes a key without a password; otherwise the tool would prompt and wait for
    // input.
    const std::string make = "minisign -G -W -p " + at("key.pub") + " -s " + at("key.sec") + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    // The -x option names the output, so this signature and the legacy one, made with -l, can lie
    // side by side for the same file.
    const std::string sign =
        "minisign -S -s " + at("key.sec") + " -m " + at("setup.exe") + " -x " + at("ed.minisig") + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(sign.c_str()), 0);
    const std::string legacy = "minisign -S -l -s " + at("key.sec") + " -m " + at("setup.exe") + " -x " +
                               at("legacy.minisig") + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(legacy.c_str()), 0);

    // The configured form is the base64 of the whole key file, including its comment line, and the
    // signature files are wrapped in the same way.
    const std::string publicKey = Base64(ReadFile(at("key.pub")));
    const std::string installer = ReadFile(at("setup.exe"));
    std::string tampered = installer;
    // The last byte changes from 'z' to '{', which shows that the check reaches the end of the
    // file.
    tampered.back() ^= 0x01;
    for (const char* name : {"ed.minisig", "legacy.minisig"}) {
        const std::string signature = Base64(ReadFile(at(name)));
        const auto parsed = ParseMinisignSignature(signature);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(parsed->algorithm,
                  std::string(name) == "ed.minisig" ? MinisignAlgorithm::kPrehashed : MinisignAlgorithm::kLegacy);
        EXPECT_TRUE(Verify(publicKey, signature, installer)) << name;
        EXPECT_FALSE(Verify(publicKey, signature, tampered)) << name;
    }
}
#endif

}  // namespace
}  // namespace pinnacove::updater

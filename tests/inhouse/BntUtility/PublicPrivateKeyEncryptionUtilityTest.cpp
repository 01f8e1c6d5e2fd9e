#include "inhouse/BntUtility/PublicPrivateKeyEncryptionUtility.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using brontel::utility::PublicPrivateKeyEncryptionUtility;

namespace {

constexpr HRESULT kBadData = static_cast<HRESULT>(0x80090005u);

class KeyPair : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(PublicPrivateKeyEncryptionUtility::GenerateKeys(s_public, s_private), S_OK);
    }
    static std::string s_public;
    static std::string s_private;
};
std::string KeyPair::s_public;
std::string KeyPair::s_private;

TEST_F(KeyPair, KeysArePemTexts)
{
    EXPECT_EQ(s_public.rfind("-----BEGIN PUBLIC KEY-----", 0), 0u);
    EXPECT_EQ(s_private.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
    std::string otherPublic;
    std::string otherPrivate;
    ASSERT_EQ(PublicPrivateKeyEncryptionUtility::GenerateKeys(otherPublic, otherPrivate), S_OK);
    EXPECT_NE(otherPublic, s_public);
}

TEST_F(KeyPair, RoundTripGivesThePlainTextBack)
{
    for (const std::string& plain : {std::string("admin"), std::string(), std::string("p\xC3\xA4ss\0w", 7),
                                     std::string(PublicPrivateKeyEncryptionUtility::kMaxPlainTextBytes, 'x')})
    {
        std::string cipher;
        ASSERT_EQ(PublicPrivateKeyEncryptionUtility::Encrypt(s_public, plain, cipher), S_OK);
        EXPECT_EQ(cipher.size(), 344u);
        std::string back = "unchanged";
        ASSERT_EQ(PublicPrivateKeyEncryptionUtility::Decrypt(s_private, cipher, back), S_OK);
        EXPECT_EQ(back, plain);
    }
}

TEST_F(KeyPair, EncryptionIsRandomised)
{
    std::string first;
    std::string second;
    ASSERT_EQ(PublicPrivateKeyEncryptionUtility::Encrypt(s_public, "secret", first), S_OK);
    ASSERT_EQ(PublicPrivateKeyEncryptionUtility::Encrypt(s_public, "secret", second), S_OK);
    EXPECT_NE(first, second);
}

TEST_F(KeyPair, TamperedOrForeignCipherTextIsBadData)
{
    std::string cipher;
    ASSERT_EQ(PublicPrivateKeyEncryptionUtility::Encrypt(s_public, "secret", cipher), S_OK);

    std::string flipped = cipher;
    flipped[100] = flipped[100] == 'A' ? 'B' : 'A';
    std::string otherPublic;
    std::string otherPrivate;
    ASSERT_EQ(PublicPrivateKeyEncryptionUtility::GenerateKeys(otherPublic, otherPrivate), S_OK);

    const struct
    {
        const char* name;
        std::string key;
        std::string cipher;
    } cases[] = {
        {"one character changed", s_private, flipped},
        {"other key", otherPrivate, cipher},
        {"plain text sent", s_private, "admin"},
        {"empty", s_private, ""},
        {"truncated", s_private, cipher.substr(0, 340)},
        {"too long", s_private, cipher + "AAAA"},
        {"not base64", s_private, std::string(343, '*') + "="},
        {"padding inside", s_private, "AA==" + cipher.substr(4)},
    };
    for (const auto& c : cases)
    {
        std::string plain = "unchanged";
        EXPECT_EQ(PublicPrivateKeyEncryptionUtility::Decrypt(c.key, c.cipher, plain), kBadData) << c.name;
        EXPECT_EQ(plain, "unchanged") << c.name;
    }
}

TEST_F(KeyPair, MalformedKeysAndOversizedTextAreInvalidArguments)
{
    std::string out = "unchanged";
    EXPECT_EQ(PublicPrivateKeyEncryptionUtility::Encrypt("", "x", out), E_INVALIDARG);
    EXPECT_EQ(PublicPrivateKeyEncryptionUtility::Encrypt("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n",
                                                         "x", out),
              E_INVALIDARG);
    EXPECT_EQ(PublicPrivateKeyEncryptionUtility::Encrypt(s_private, "x", out), E_INVALIDARG);
    EXPECT_EQ(PublicPrivateKeyEncryptionUtility::Encrypt(
                  s_public, std::string(PublicPrivateKeyEncryptionUtility::kMaxPlainTextBytes + 1, 'x'), out),
              E_INVALIDARG);
    EXPECT_EQ(PublicPrivateKeyEncryptionUtility::Decrypt(s_public, std::string(344, 'A'), out), E_INVALIDARG);
    EXPECT_EQ(PublicPrivateKeyEncryptionUtility::Decrypt(std::string(1 << 20, 'k'), std::string(344, 'A'), out),
              E_INVALIDARG);
    EXPECT_EQ(out, "unchanged");
}

TEST_F(KeyPair, ConcurrentDecryptionWithOneKeySucceeds)
{
    std::string cipher;
    ASSERT_EQ(PublicPrivateKeyEncryptionUtility::Encrypt(s_public, "operator", cipher), S_OK);
    std::vector<int> failures(8, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < failures.size(); ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i)
            {
                std::string plain;
                if (PublicPrivateKeyEncryptionUtility::Decrypt(s_private, cipher, plain) != S_OK || plain != "operator")
                {
                    ++failures[t];
                }
            }
        });
    }
    for (auto& thread : threads)
    {
        thread.join();
    }
    for (int f : failures)
    {
        EXPECT_EQ(f, 0);
    }
}

}  // namespace

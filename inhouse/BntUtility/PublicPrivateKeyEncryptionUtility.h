// RSA key pairs and RSA encryption of short texts, for credentials that clients send
// encrypted with a public key the server hands out.
//
// Keys are RSA-2048 in PEM text: the public key as "-----BEGIN PUBLIC KEY-----"
// (SubjectPublicKeyInfo), the private key as "-----BEGIN PRIVATE KEY-----" (PKCS#8,
// unencrypted). A cipher text is the Base64 text (standard alphabet, padded, no line breaks)
// of one RSA-OAEP block with SHA-256 and MGF1-SHA-256, so a plain text holds at most
// 190 bytes. Static functions only; every call stands alone and may run concurrently with
// any other, the same key text included.
#pragma once

#include <string>

#include "platform/win32/WinTypes.h"

namespace brontel::utility {

class PublicPrivateKeyEncryptionUtility
{
public:
    PublicPrivateKeyEncryptionUtility() = delete;

    // Longest plain text Encrypt takes, in bytes.
    static constexpr std::size_t kMaxPlainTextBytes = 190;

    // A new key pair. S_OK with both texts set; E_FAIL when the key cannot be made, both
    // texts then unchanged.
    static HRESULT GenerateKeys(std::string& publicKey, std::string& privateKey);
    // Encrypts plainText with the public key text. S_OK with cipherText set; E_INVALIDARG for
    // a key text that is not an RSA public key or a plain text longer than
    // kMaxPlainTextBytes; E_FAIL when the encryption fails. cipherText changes only on S_OK.
    static HRESULT Encrypt(const std::string& publicKey, const std::string& plainText, std::string& cipherText);
    // Decrypts cipherText with the private key text. S_OK with plainText set; E_INVALIDARG
    // for a key text that is not an RSA private key; NTE_BAD_DATA (0x80090005) for a cipher
    // text that is not Base64, has the wrong length, was altered or was made for another
    // key. plainText changes only on S_OK.
    static HRESULT Decrypt(const std::string& privateKey, const std::string& cipherText, std::string& plainText);
};

}  // namespace brontel::utility

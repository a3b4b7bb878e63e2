/*
 * Checks detached Ed25519 signatures with libsodium, starting the library on first use.
 */
#include "pellio/core/update/signature.h"

#include <sodium.h>
#include <stdexcept>

namespace pellio {

// The header repeats libsodium's sizes to stay free of its include; a mismatch stops the build.
static_assert(ED25519_PUBLIC_KEY_BYTES == crypto_sign_PUBLICKEYBYTES);
static_assert(ED25519_SIGNATURE_BYTES == crypto_sign_BYTES);

namespace {

void ensure_sodium()
{
    // Safe to call from any thread and more than once.
    static const bool ready = sodium_init() >= 0;
    // The result is kept, so after a failed start every later call throws too.
    if (!ready) {
        throw std::runtime_error("The signature library could not start");
    }
}

}  // namespace

bool ed25519_verify(const QByteArray& message, const QByteArray& signature, const QByteArray& public_key)
{
    // libsodium takes these two as bare pointers and reads fixed lengths, so shorter arrays would
    // be read past their end.
    if (signature.size() != ED25519_SIGNATURE_BYTES || public_key.size() != ED25519_PUBLIC_KEY_BYTES) {
        return false;
    }
    ensure_sodium();
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char*>(public_key.constData())) == 0;
}

}  // namespace pellio

#pragma once

#include <QByteArray>

namespace pellio {

// Ed25519 through libsodium; the one place the program uses it.
constexpr qsizetype ED25519_PUBLIC_KEY_BYTES = 32;
constexpr qsizetype ED25519_SIGNATURE_BYTES = 64;

// True when `signature` (64 bytes, detached) is `public_key`'s (32 bytes) over exactly `message`.
// Anything of the wrong length is false, never an error.
bool ed25519_verify(const QByteArray& message, const QByteArray& signature, const QByteArray& public_key);

}  // namespace pellio

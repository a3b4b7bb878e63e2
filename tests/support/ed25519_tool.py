#!/usr/bin/env python3
"""Ed25519 keys and signatures made by PyNaCl, independently of the program's own code.

  ed25519_tool.py keygen           prints "<secret seed, hex> <public key, base64>"
  ed25519_tool.py sign SEED_HEX    signs the bytes on standard input, prints the signature (base64)
  ed25519_tool.py verify PUB_B64 SIG_B64   exit status 0 when the bytes on standard input match
"""
import base64
import sys

import nacl.exceptions
import nacl.signing


def main(argv):
    if argv[1:2] == ["keygen"]:
        key = nacl.signing.SigningKey.generate()
        print(bytes(key).hex(), base64.b64encode(bytes(key.verify_key)).decode())
        return 0
    if argv[1:2] == ["sign"] and len(argv) == 3:
        key = nacl.signing.SigningKey(bytes.fromhex(argv[2]))
        print(base64.b64encode(key.sign(sys.stdin.buffer.read()).signature).decode())
        return 0
    if argv[1:2] == ["verify"] and len(argv) == 4:
        verify_key = nacl.signing.VerifyKey(base64.b64decode(argv[2]))
        try:
            verify_key.verify(sys.stdin.buffer.read(), base64.b64decode(argv[3]))
        except nacl.exceptions.BadSignatureError:
            return 1
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

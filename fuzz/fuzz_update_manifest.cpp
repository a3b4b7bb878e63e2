// The signed part of an update check answer: the manifest reader on raw bytes, and the whole
// signature check on the answer as JSON. Nothing a fuzzer makes is signed by the key below, so
// every answer must be refused, and never by anything but a readable refusal.
#include "pellio/core/foundation/errors.h"
#include "pellio/core/update/manifest.h"
#include "pellio/core/update/updater.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const pellio::UpdateManifest m = pellio::parse_manifest(bytes);
        if (!pellio::_is_version_text(m.version) || m.sha256.size() != 64 || m.size_bytes < 0) {
            std::abort();
        }
    } catch (const pellio::InvalidValueError&) {
    }

    pellio::UpdateTrust trust;
    trust.keys = {QByteArray(32, '\x01')};
    trust.now = 1;
    const auto [object, text] = pellio::_json_or_text(bytes);
    try {
        (void)pellio::_signed_update_info(object, text, trust);
        std::abort();
    } catch (const pellio::InvalidValueError&) {
    }
    return 0;
}

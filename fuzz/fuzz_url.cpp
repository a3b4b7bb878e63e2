// URL helpers: the generic split and join, ensure_url and normalize_http_url on any text, and the
// duplicate key of bookmark addresses.
#include "pellio/core/bookmarks/canonical_url.h"
#include "pellio/core/foundation/errors.h"
#include "pellio/core/foundation/url_text.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

namespace {

// Text of any UTF-16 code units, unpaired surrogates included: two input bytes a unit.
QString text_of(const uint8_t* data, size_t size)
{
    QString text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        text.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));
    }
    return text;
}

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

bool starts_with_http(const QString& text)
{
    return text.startsWith(QLatin1StringView("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1StringView("https://"), Qt::CaseInsensitive);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = text_of(data, size);

    // Splitting keeps every character: joining gives the text back, the scheme in lower case.
    const pellio::UrlParts parts = pellio::split_url(text);
    const QString joined = pellio::join_url(parts);
    require(joined.size() == text.size());
    require(joined.compare(text, Qt::CaseInsensitive) == 0);
    require(pellio::join_url(pellio::split_url(joined)) == joined);

    // Completion: empty for blank text, otherwise the trimmed text with an http(s) scheme in front.
    const QString completed = pellio::ensure_url(text);
    const QString trimmed = text.trimmed();
    require(completed.isEmpty() == trimmed.isEmpty());
    if (!completed.isEmpty()) {
        require(starts_with_http(completed));
        require(completed == trimmed || completed == QStringLiteral("https://") + trimmed);
        require(pellio::ensure_url(completed) == completed);
    }

    // The duplicate key is a fixed point: the key of a key is that key.
    const QString key = pellio::canonical_url_key(text);
    require(pellio::canonical_url_key(key) == key);

    // Normalisation: a result or one of its three refusals, nothing else.
    try {
        const QString normalized = pellio::normalize_http_url(text);
        const pellio::UrlParts np = pellio::split_url(normalized);
        require(np.scheme == QLatin1StringView("http") || np.scheme == QLatin1StringView("https"));
        require(!np.netloc.isEmpty());
        require(pellio::normalize_http_url(normalized) == normalized);
    } catch (const pellio::InvalidValueError&) {
    }
    return 0;
}

/*
 * Draws a long list in slices with a return to the event loop between them, and stops a render
 * whose token has been renewed since.
 */
#include "pellio/ui/style/chunked_render.h"

#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <utility>

namespace pellio {

QString RenderToken::renew()
{
    _current = QUuid::createUuid().toString(QUuid::Id128);
    return *_current;
}

ChunkSpan chunk_span(int count, int start, int chunk)
{
    // Odd input is bent into a valid span: count 25, start 20 and chunk 10 give [20, 25), a start
    // past the end gives an empty span, and a chunk of 0 still covers one row, so a render cannot
    // stall.
    ChunkSpan span;
    span.count = std::max(0, count);
    span.start = std::clamp(start, 0, span.count);
    span.end = std::min(span.count, span.start + std::max(1, chunk));
    return span;
}

std::optional<ChunkSpan> run_chunk(QObject* context, const RenderToken& tokens, const QString& token,
                                   int count, int start, int chunk,
                                   const std::function<void(int start, int end)>& draw,
                                   std::function<void(int next_start)> next)
{
    if (!tokens.is_current(token)) {
        return std::nullopt;
    }
    const ChunkSpan span = chunk_span(count, start, chunk);
    if (draw) {
        draw(span.start, span.end);
    }
    // The drawing may have started a newer render; its chunks are the ones to keep going.
    if (span.has_more() && next && tokens.is_current(token)) {
        // The end is copied into the lambda because the span is gone when the timer fires.
        QTimer::singleShot(CHUNK_DELAY_MS, context, [next = std::move(next), end = span.end] { next(end); });
    }
    return span;
}

}  // namespace pellio

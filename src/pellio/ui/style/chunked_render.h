#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace pellio {

// The pause between two chunks of a render: the event loop paints and takes input in between.
inline constexpr int CHUNK_DELAY_MS = 1;

// The token of a page's latest render. Every render draws a fresh one; a chunk scheduled by an
// older render finds another token current and stops, so the newest render always wins.
class RenderToken {
public:
    // Draws a fresh token (32 lower-case hexadecimal digits), makes it current and returns it.
    QString renew();
    bool is_current(const QString& token) const { return _current.has_value() && *_current == token; }
    // No value before the first render.
    const std::optional<QString>& current() const { return _current; }

private:
    std::optional<QString> _current;
};

// The rows [start, end) that one chunk of `chunk` rows covers out of `count`.
struct ChunkSpan {
    int start = 0;
    int end = 0;
    int count = 0;
    bool has_more() const { return end < count; }
};
ChunkSpan chunk_span(int count, int start, int chunk);

// One step of a chunked render. When `token` is still current in `tokens`, calls
// draw(start, end) for the next chunk of at most `chunk` rows out of `count`, then, if rows are
// left, schedules next(end) CHUNK_DELAY_MS later on `context` (a destroyed context cancels it).
// Returns the span drawn, or nothing when a newer render has taken over.
std::optional<ChunkSpan> run_chunk(QObject* context, const RenderToken& tokens, const QString& token,
                                   int count, int start, int chunk,
                                   const std::function<void(int start, int end)>& draw,
                                   std::function<void(int next_start)> next);

}  // namespace pellio

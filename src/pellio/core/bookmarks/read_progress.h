#pragma once

#include "pellio/core/bookmarks/bookmark_file.h"

#include <algorithm>

namespace pellio {

// One read's progress as ReadOptions::progress hears it. The file's reading and each parser's
// steps are mapped onto one scale by a base that the caller moves between the stages.
class ReadProgress {
public:
    ReadProgress(const ReadOptions& options, qint64 total) : _callback(options.progress), _total(total) {}

    // Steps from here on count from `base`.
    void set_base(qint64 base) { _base = base; }
    qint64 base() const { return _base; }
    qint64 total() const { return _total; }

    // Reports `done` steps past the base; throws BookmarkReadCancelled when told to stop.
    void at(qint64 done)
    {
        if (!keep_going(done)) {
            throw BookmarkReadCancelled();
        }
    }

    // The same for callers that must not throw: false once told to stop.
    bool keep_going(qint64 done) noexcept
    {
        if (!_callback || _cancelled) {
            return !_cancelled;
        }
        _last = std::clamp(_base + done, _last, _total);
        try {
            _cancelled = !_callback(_last, _total);
        } catch (...) {
            // A callback that throws asks to stop as plainly as one that answers false.
            _cancelled = true;
        }
        return !_cancelled;
    }

private:
    const std::function<bool(qint64, qint64)>& _callback;
    qint64 _total;
    qint64 _base = 0;
    qint64 _last = 0;
    bool _cancelled = false;
};

// Internal entry points that share one ReadProgress.
std::vector<Bookmark> parse_bookmark_html(const QByteArray& data, ReadProgress& progress);
std::vector<Bookmark> parse_chromium_bookmarks(const QByteArray& data, ReadProgress& progress);
std::vector<Bookmark> read_places_database(const QString& path, ReadProgress& progress);

}  // namespace pellio

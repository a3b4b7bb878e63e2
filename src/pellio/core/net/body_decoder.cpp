#include "pellio/core/net/body_decoder.h"

#include <zlib.h>
#include <QList>
#include <string>
#include <vector>

namespace pellio {

struct BodyDecoder::Zlib {
    z_stream stream{};
    bool open = false;
    bool started = false;       // some input was taken, so the kind of stream is settled
    bool ended = false;         // the last stream ended and nothing followed yet
    bool raw_deflate = false;   // a "deflate" body without the zlib wrapper, as some servers send
    bool after_member = false;  // decoding a member that follows a complete one
    bool trailing = false;      // the rest is padding after the last member
    QByteArray head;            // the first bytes, until there are enough to tell the kind
    std::vector<char> out;

    void init(bool raw)
    {
        if (open) {
            inflateEnd(&stream);
        }
        stream = z_stream{};
        // 15 + 32: gzip or zlib wrapper, told apart by the header; -15: raw deflate.
        if (inflateInit2(&stream, raw ? -15 : 15 + 32) != Z_OK) {
            throw Error("Cannot start decompression");
        }
        open = true;
        raw_deflate = raw;
    }
    ~Zlib()
    {
        if (open) {
            inflateEnd(&stream);
        }
    }
};

BodyDecoder::BodyDecoder(const QByteArray& content_encoding, qint64 piece_size)
    : _piece_size(std::max<qint64>(1, piece_size))
{
    // A list of codings applied in order; only one real coding is supported.
    QList<QByteArray> codings;
    for (const QByteArray& part : content_encoding.split(',')) {
        const QByteArray c = part.trimmed().toLower();
        if (!c.isEmpty() && c != "identity") {
            codings.append(c);
        }
    }
    if (codings.isEmpty()) {
        return;
    }
    const QByteArray& c = codings.first();
    if (codings.size() > 1 || (c != "gzip" && c != "x-gzip" && c != "deflate")) {
        throw Error("Unsupported content encoding: " + content_encoding.left(100).toStdString());
    }
    _zlib = std::make_unique<Zlib>();
    _zlib->init(false);
    _zlib->out.resize(static_cast<size_t>(std::min<qint64>(_piece_size, 256 * 1024)));
}

BodyDecoder::~BodyDecoder() = default;

QByteArray BodyDecoder::accepted()
{
    return QByteArrayLiteral("gzip, deflate");
}

bool BodyDecoder::feed(const QByteArray& data, const Output& out)
{
    if (!_zlib) {
        // Passed on in pieces too, so a sink never gets more than a piece at once.
        for (qint64 at = 0; at < data.size(); at += _piece_size) {
            if (!out(data.constData() + at, std::min<qint64>(_piece_size, data.size() - at))) {
                return false;
            }
        }
        return true;
    }
    Zlib& z = *_zlib;
    if (z.trailing) {
        return true;
    }
    // The kind of stream shows in its first two bytes; they are held back until both are in, so
    // that a bare deflate stream can be retried from its start.
    QByteArray joined;
    const QByteArray* input = &data;
    if (!z.started) {
        z.head.append(data);
        if (z.head.size() < 2) {
            return true;
        }
        joined.swap(z.head);
        input = &joined;
    }
    z_stream& s = z.stream;
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input->constData()));
    s.avail_in = static_cast<uInt>(input->size());
    for (;;) {
        if (z.ended) {
            if (s.avail_in == 0) {
                return true;
            }
            // Another gzip member follows the last one.
            inflateReset(&s);
            z.ended = false;
            z.after_member = true;
        }
        const Bytef* const in_before = s.next_in;
        const uInt avail_before = s.avail_in;
        s.next_out = reinterpret_cast<Bytef*>(z.out.data());
        s.avail_out = static_cast<uInt>(z.out.size());
        const int rc = inflate(&s, Z_NO_FLUSH);
        if (rc == Z_DATA_ERROR && z.after_member) {
            // Padding after a complete stream, which browsers ignore too.
            z.trailing = true;
            z.ended = true;
            return true;
        }
        if (rc == Z_DATA_ERROR && !z.started && !z.raw_deflate) {
            // No zlib or gzip header: try a bare deflate stream from its first byte.
            z.init(true);
            s.next_in = const_cast<Bytef*>(in_before);
            s.avail_in = avail_before;
            continue;
        }
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            throw Error(std::string("Cannot decompress the response: ") +
                        (s.msg != nullptr ? s.msg : "corrupt data"));
        }
        z.started = true;
        const qint64 produced = static_cast<qint64>(z.out.size()) - s.avail_out;
        if (produced > 0 && !out(z.out.data(), produced)) {
            return false;
        }
        if (rc == Z_STREAM_END) {
            z.ended = true;
        } else if ((s.avail_out != 0 && s.avail_in == 0) || (rc == Z_BUF_ERROR && produced == 0)) {
            return true;  // all taken and nothing held back, or no progress: wait for more input
        }
    }
}

void BodyDecoder::finish() const
{
    if (_zlib && ((_zlib->started && !_zlib->ended) || !_zlib->head.isEmpty())) {
        throw Error("The compressed response ends early");
    }
}

}  // namespace pellio

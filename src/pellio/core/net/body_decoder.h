#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <stdexcept>

namespace pellio {

// Undoes a response's Content-Encoding piece by piece, so that a cap on the body bounds the
// decoded bytes and the memory used: a small compressed answer that unpacks to gigabytes costs
// no more than the cap. Handles identity, gzip and deflate (zlib-wrapped or raw).
class BodyDecoder {
public:
    // Thrown for an encoding we did not ask for or a body that does not decode.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Receives decoded bytes; returns false to stop decoding (the caller has enough or failed).
    using Output = std::function<bool(const char* data, qint64 size)>;

    // `content_encoding` is the header's value; throws Error for one we cannot undo.
    // Decoded pieces are at most `piece_size` bytes.
    explicit BodyDecoder(const QByteArray& content_encoding, qint64 piece_size = 64 * 1024);
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    // Decodes `data` and passes it on; false once `out` said stop. Throws Error for a corrupt body.
    bool feed(const QByteArray& data, const Output& out);
    // Throws Error when the body ended inside a compressed stream.
    void finish() const;

    // The value for Accept-Encoding that matches what this class can undo.
    static QByteArray accepted();

private:
    struct Zlib;
    std::unique_ptr<Zlib> _zlib;  // null for identity
    qint64 _piece_size;
};

}  // namespace pellio

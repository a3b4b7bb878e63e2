/*
 * Writes and reads the numbered files of a device's folder and refuses a file that is not whole. A
 * writer is used in the order open(), add() for each record, commit(); it hashes the bytes as they
 * pass, so that the trailer can hold the digest of what precedes it. Reading goes the other way
 * round: the trailer is found from the end of the file, the digest is checked, and only then are
 * header and records parsed. Errors are returned as texts, not thrown.
 */
#include "pellio/core/sync/sync_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace pellio::sync {

namespace {

using nlohmann::json;

// The trailer is short; anything longer at the end is not one.
constexpr qint64 TRAILER_MAX = 256;
constexpr qint64 HASH_CHUNK = qint64{1} << 20;

const char* type_text(FileType type)
{
    return type == FileType::snapshot ? "snapshot" : "changes";
}

// `start` is the offset of the trailer line, and so also the number of bytes its checksum covers.
struct Trailer {
    qint64 start = 0;
    qint64 count = 0;
    QString checksum;
};

// The last line of the file, parsed, when it is a trailer.
std::optional<Trailer> read_trailer(QFile& file)
{
    const qint64 size = file.size();
    // With at least two bytes the search for the line start below begins at index 0 or later; a
    // start of -1 would mean the last character.
    if (size < 2) {
        return std::nullopt;
    }
    const qint64 from = std::max<qint64>(0, size - TRAILER_MAX);
    if (!file.seek(from)) {
        return std::nullopt;
    }
    const QByteArray tail = file.read(size - from);
    if (tail.size() != size - from || !tail.endsWith('\n')) {
        return std::nullopt;
    }
    // The search skips the final newline and finds the one before it. If there is none, -1 + 1
    // gives 0, the start of the tail.
    const qsizetype line_start = tail.lastIndexOf('\n', tail.size() - 2) + 1;
    // No line start within the window although the file begins before it: the last line is too
    // long for a trailer.
    if (line_start == 0 && from != 0) {
        return std::nullopt;
    }
    const QByteArray line = tail.mid(line_start, tail.size() - 1 - line_start);
    const json object = json::parse(line.begin(), line.end(), nullptr, false);
    // Malformed JSON gives a discarded value here instead of an exception, and that is no object.
    // Asking for an unsigned number refuses a negative count.
    if (!object.is_object() || !object.contains("end") || !object["end"].is_number_unsigned() ||
        !object.contains("sha256") || !object["sha256"].is_string()) {
        return std::nullopt;
    }
    Trailer trailer;
    trailer.start = from + line_start;
    trailer.count = object["end"].get<qint64>();
    trailer.checksum = QString::fromStdString(object["sha256"].get<std::string>());
    return trailer;
}

bool content_matches(QFile& file, const Trailer& trailer)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.seek(0)) {
        return false;
    }
    qint64 left = trailer.start;
    while (left > 0) {
        const QByteArray chunk = file.read(std::min(left, HASH_CHUNK));
        // An empty read before all bytes are hashed means an error or a file that got shorter;
        // without this return the loop would not end.
        if (chunk.isEmpty()) {
            return false;
        }
        hash.addData(chunk);
        left -= chunk.size();
    }
    return QString::fromLatin1(hash.result().toHex()) == trailer.checksum;
}

bool read_header(QFile& file, const QString& device, SyncFileContent& out)
{
    // The length limit bounds what a file without line breaks can make this read; a header cut off
    // by it fails to parse.
    const QByteArray line = file.readLine(4096);
    const json object = json::parse(line.begin(), line.end(), nullptr, false);
    if (!object.is_object() || !object.contains("pellio_sync") ||
        !object["pellio_sync"].is_number_integer()) {
        out.problem = QStringLiteral("no header");
        return false;
    }
    if (object["pellio_sync"].get<qint64>() != FORMAT_VERSION) {
        out.problem = QStringLiteral("written by another version of the format");
        return false;
    }
    // A missing key or a value that is no string gives an empty text, which get<std::string>()
    // would answer with an exception.
    const auto text = [&](const char* key) {
        return object.contains(key) && object[key].is_string()
                   ? QString::fromStdString(object[key].get<std::string>())
                   : QString();
    };
    if (text("device") != device || !object.contains("seq") || !object["seq"].is_number_unsigned()) {
        out.problem = QStringLiteral("header of another device");
        return false;
    }
    const QString type = text("type");
    if (type != QLatin1String(type_text(FileType::changes)) &&
        type != QLatin1String(type_text(FileType::snapshot))) {
        out.problem = QStringLiteral("unknown file type");
        return false;
    }
    out.type = type == QLatin1String("snapshot") ? FileType::snapshot : FileType::changes;
    out.seq = object["seq"].get<qint64>();
    return true;
}

}  // namespace

bool is_plain_file(const QString& path)
{
    // isFile() follows a link to its target, so the link itself has to be ruled out separately.
    const QFileInfo info(path);
    return !info.isSymLink() && info.isFile();
}

bool is_plain_dir(const QString& path)
{
    const QFileInfo info(path);
    return !info.isSymLink() && info.isDir();
}

bool file_holds(const QString& path, qint64 size, const QByteArray& sha256)
{
    QFile file(path);
    if (!is_plain_file(path) || !file.open(QIODevice::ReadOnly) || file.size() != size) {
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return hash.addData(&file) && hash.result() == sha256;
}

QString write_problem(const QString& dir, const QString& reason, qint64 needed)
{
    const QStorageInfo volume(dir);
    // The margin of 4096 bytes counts a nearly full drive as full: with 10000 bytes needed and
    // 14000 available, 14000 < 14096 gives FOLDER_FULL. A volume that cannot be queried leaves
    // `reason` as it is.
    if (volume.isValid() && volume.bytesAvailable() >= 0 && volume.bytesAvailable() < needed + 4096) {
        return FOLDER_FULL;
    }
    return reason;
}

QString file_name(FileType type, qint64 seq)
{
    return QStringLiteral("%1-%2.jsonl")
        .arg(QLatin1String(type_text(type)))
        .arg(seq, 8, 10, QLatin1Char('0'));
}

std::optional<SyncFileName> parse_file_name(const QString& name)
{
    // At least eight digits are required, which the zero padding of file_name() provides. What
    // stands between the digits and the extension marks a conflict copy: "changes-00000042
    // (1).jsonl" gives number 42 with conflict_copy set.
    static const QRegularExpression pattern(QStringLiteral("^(changes|snapshot)-(\\d{8,12})(.*)\\.jsonl$"));
    const auto match = pattern.match(name);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    SyncFileName out;
    out.name = name;
    out.type = match.captured(1) == u"snapshot" ? FileType::snapshot : FileType::changes;
    out.seq = match.captured(2).toLongLong();
    out.conflict_copy = !match.captured(3).isEmpty();
    return out;
}

std::vector<SyncFileName> list_files(const QString& dir)
{
    std::vector<SyncFileName> files;
    const QStringList names = QDir(dir).entryList({QStringLiteral("*.jsonl")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (auto parsed = parse_file_name(name)) {
            files.push_back(std::move(*parsed));
        }
    }
    // False sorts before true, which puts originals first; the name settles what is left, so a
    // change file comes before a snapshot of the same number.
    std::sort(files.begin(), files.end(), [](const SyncFileName& a, const SyncFileName& b) {
        return std::tie(a.seq, a.conflict_copy, a.name) < std::tie(b.seq, b.conflict_copy, b.name);
    });
    return files;
}

SyncFileWriter::SyncFileWriter(const QString& dir, FileType type, const QString& device, qint64 seq)
    : _file(QDir(dir).filePath(file_name(type, seq)))
{
    const json header = {{"pellio_sync", FORMAT_VERSION},
                         {"type", type_text(type)},
                         {"device", device.toStdString()},
                         {"seq", seq}};
    _header = QByteArray::fromStdString(header.dump()) + '\n';
}

bool SyncFileWriter::open(QString& error)
{
    if (!_file.open(QIODevice::WriteOnly)) {
        error = _file.errorString();
        return false;
    }
    _write(_header);
    return true;
}

void SyncFileWriter::_write(const QByteArray& bytes)
{
    // `_hash` is read before the trailer is written, `_whole` at the very end, so both are fed
    // here. A failed write is only remembered, which lets add() go without a result; commit()
    // reports it.
    _hash.addData(bytes);
    _whole.addData(bytes);
    if (_file.write(bytes) != bytes.size()) {
        _failed = true;
    }
    _bytes += bytes.size();
}

void SyncFileWriter::add(const SyncRecord& record)
{
    _write(QByteArray::fromStdString(record_to_json(record)) + '\n');
    ++_count;
}

qint64 SyncFileWriter::commit(QString& error)
{
    // The digest has to be taken before the trailer passes through _write(), since it covers only
    // the header and the records.
    const json trailer = {{"end", _count}, {"sha256", _hash.result().toHex().toStdString()}};
    const QByteArray line = QByteArray::fromStdString(trailer.dump()) + '\n';
    _write(line);
    const QString path = _file.fileName();
    const QString dir = QFileInfo(path).absolutePath();
    if (_failed) {
        error = write_problem(dir, _file.errorString(), _bytes);
        // After cancelWriting() the commit() drops the temporary file instead of renaming it. The
        // error text is read first, while it still tells of the failed write.
        _file.cancelWriting();
        _file.commit();
        return -1;
    }
    if (!_file.commit()) {
        error = write_problem(dir, _file.errorString(), _bytes);
        return -1;
    }
    // Read back: what a full or failing drive kept, not what was handed to it. A file that is not
    // whole is taken away again and written anew by the next exchange.
    if (!file_holds(path, _bytes, _whole.result())) {
        QFile::remove(path);
        error = write_problem(dir, QStringLiteral("The file was not written whole"), _bytes);
        return -1;
    }
    return _bytes;
}

// `ok` is set only at the very end, so each early return leaves it false, and records read before
// a failure are cleared. The digest is checked before a single record is parsed.
SyncFileContent read_file(const QString& path, const QString& device)
{
    SyncFileContent out;
    if (!is_plain_file(path)) {
        out.problem = QStringLiteral("not a plain file");
        return out;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.problem = file.errorString();
        return out;
    }
    if (file.size() > MAX_FILE_BYTES) {
        out.problem = QStringLiteral("too large");
        return out;
    }
    const auto trailer = read_trailer(file);
    if (!trailer || !content_matches(file, *trailer)) {
        out.problem = QStringLiteral("incomplete or altered");
        return out;
    }
    // Checking the digest moved the position to the trailer, so reading starts again at the top;
    // read_header() then leaves it at the first record.
    if (!file.seek(0) || !read_header(file, device, out)) {
        return out;
    }
    out.checksum = trailer->checksum;
    // The count comes from the file, so the file's size limits what is reserved for it: 1600 bytes
    // claiming a billion records reserve room for 101.
    out.records.reserve(static_cast<size_t>(std::min<qint64>(trailer->count, file.size() / 16 + 1)));
    // One buffer for every line: a line longer than it makes the file malformed.
    QByteArray buffer(static_cast<qsizetype>(std::min(MAX_LINE_BYTES, trailer->start) + 1),
                      Qt::Uninitialized);
    while (file.pos() < trailer->start) {
        // readLine() keeps one byte of the buffer for a closing zero, hence the + 1 in its size. A
        // line that does not fit comes back without its newline and is refused below.
        const qint64 n = file.readLine(buffer.data(), buffer.size());
        auto record = n > 0 && buffer[n - 1] == '\n' ? record_from_json(buffer.constData(), size_t(n - 1))
                                                     : std::nullopt;
        if (!record) {
            out.problem = QStringLiteral("malformed record");
            out.records.clear();
            return out;
        }
        out.records.push_back(std::move(*record));
    }
    if (static_cast<qint64>(out.records.size()) != trailer->count) {
        out.problem = QStringLiteral("count does not match");
        out.records.clear();
        return out;
    }
    out.ok = true;
    return out;
}

// The checksum is returned as the trailer states it; whether the content matches is checked only
// by read_file().
QString trailer_checksum(const QString& path)
{
    if (!is_plain_file(path)) {
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const auto trailer = read_trailer(file);
    return trailer ? trailer->checksum : QString();
}

}  // namespace pellio::sync

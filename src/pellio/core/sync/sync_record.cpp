/*
 * Turns sync records into JSON lines and back, and makes and checks the ids, stamps and picture
 * names inside them. Writing emits the keys that the record's type needs. Reading checks kind, id
 * and stamp first, then the values of that kind, then the older field stamps, and gives no value
 * at the first failure. The kind and the clamped stamp have to be set before the reading helpers
 * run, since they choose keys by the one and compare against the other.
 */
#include "pellio/core/sync/sync_record.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace pellio::sync {

namespace {

using nlohmann::json;

const char* const KIND_NAMES[] = {"c", "l", "n"};

// A key's position is its field index, used for field_stamps and for the bits of `missing`: "p" is
// at 3, which is link_field::picture. Moving a link's key would part it from those constants.
const char* const CATEGORY_FIELDS[] = {"name", "ca"};
const char* const LINK_FIELDS[] = {"t", "url", "c", "p", "ca"};
// "x" stands for both coordinates, so "y" has no stamp of its own although read_values demands its
// value.
const char* const NOTE_FIELDS[] = {"text", "color", "pin", "x", "ua", "ca"};

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// A text field, or no value when absent or not a text.
std::optional<QString> text_field(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

// Takes whole numbers from -1e9 to 1e9, a range that fits an int; on failure `out` keeps its
// value.
bool int_field(const QJsonObject& object, QLatin1StringView key, int& out)
{
    const QJsonValue value = object.value(key);
    // Anything that is not a number becomes 0.5, which fails the test for whole numbers as well.
    const double number = value.toDouble(0.5);
    if (!value.isDouble() || number != static_cast<double>(static_cast<qint64>(number)) || number < -1e9 ||
        number > 1e9) {
        return false;
    }
    out = static_cast<int>(number);
    return true;
}

// Fills the values that r.kind calls for. On false `r` may be half filled, and record_from_json
// drops it.
bool read_values(const QJsonObject& object, SyncRecord& r)
{
    const auto created = text_field(object, QLatin1StringView("ca"));
    if (!created) {
        return false;
    }
    r.created_at = *created;
    if (r.kind == ItemKind::category) {
        const auto name = text_field(object, QLatin1StringView("name"));
        r.name = name.value_or(QString()).trimmed();
        return !r.name.isEmpty();
    }
    if (r.kind == ItemKind::link) {
        const auto title = text_field(object, QLatin1StringView("t"));
        const auto url = text_field(object, QLatin1StringView("url"));
        // Category and picture may be absent, which means none, but a text given must have the
        // right form: receive_picture builds file paths from the picture's name.
        r.category_uid = text_field(object, QLatin1StringView("c")).value_or(QString());
        r.picture = text_field(object, QLatin1StringView("p")).value_or(QString());
        if (!title || !url || title->trimmed().isEmpty() || url->trimmed().isEmpty()) {
            return false;
        }
        r.title = *title;
        r.url = *url;
        return (r.category_uid.isEmpty() || is_safe_id(r.category_uid)) &&
               (r.picture.isEmpty() || is_picture_name(r.picture));
    }
    const auto content = text_field(object, QLatin1StringView("text"));
    const auto color = text_field(object, QLatin1StringView("color"));
    const auto updated = text_field(object, QLatin1StringView("ua"));
    if (!content || !color || !updated || !int_field(object, QLatin1StringView("pin"), r.pinned) ||
        !int_field(object, QLatin1StringView("x"), r.pos_x) ||
        !int_field(object, QLatin1StringView("y"), r.pos_y)) {
        return false;
    }
    r.content = *content;
    r.color = *color;
    r.updated_at = *updated;
    r.pinned = r.pinned != 0 ? 1 : 0;
    return true;
}

// On every computer alike.
QString clamped(const QString& stamp)
{
    // A clock of 0xfff8000000000000 becomes 0xffefff0000000000 with the device kept; one equal to
    // the ceiling stays as it is.
    return stamp_clock(stamp) <= STAMP_CEILING ? stamp
                                               : make_stamp(STAMP_CEILING - STAMP_ROOM, stamp.mid(17));
}

// The field index of a key, or -1.
int field_of(ItemKind kind, QStringView key)
{
    for (int i = 0; i < field_count(kind); ++i) {
        if (key == QLatin1StringView(field_key(kind, i))) {
            return i;
        }
    }
    return -1;
}

// The older stamps of some fields ("fs": stamp -> the keys of its fields, by spaces); false when
// they are not stamps no later than the record's. Keys of fields unknown here are passed by.
bool read_field_stamps(const QJsonObject& object, SyncRecord& r)
{
    const QJsonValue value = object.value(QLatin1StringView("fs"));
    if (value.isUndefined()) {
        return true;
    }
    if (!value.isObject()) {
        return false;
    }
    const QJsonObject stamps = value.toObject();
    for (auto it = stamps.begin(); it != stamps.end(); ++it) {
        const QString stamp = it.key() == UNKNOWN_STAMP ? UNKNOWN_STAMP : clamped(it.key());
        // The record's stamp has to be the latest among its fields. Comparing as text works
        // because the clock part has a fixed width.
        if (!it.value().isString() || (stamp != UNKNOWN_STAMP && (!is_stamp(it.key()) || stamp > r.stamp))) {
            return false;
        }
        for (const QStringView key : QStringView(it.value().toString()).split(u' ', Qt::SkipEmptyParts)) {
            const int field = field_of(r.kind, key);
            if (field < 0) {
                continue;
            }
            if (stamp == UNKNOWN_STAMP) {
                // In a link, "0" with the key "p" sets bit 3, so `missing` becomes 8 and
                // carries(link_field::picture) turns false.
                r.missing |= 1U << field;
            } else {
                r.field_stamps.set(field, stamp);
            }
        }
    }
    return true;
}

}  // namespace

// Each count is the length of that kind's key table and may not pass MAX_FIELDS, the size
// FieldStamps grows to; a new field has to change table and count together.
int field_count(ItemKind kind)
{
    return kind == ItemKind::category ? 2 : kind == ItemKind::link ? 5 : 6;
}

const char* field_key(ItemKind kind, int field)
{
    return kind == ItemKind::category ? CATEGORY_FIELDS[field]
           : kind == ItemKind::link   ? LINK_FIELDS[field]
                                      : NOTE_FIELDS[field];
}

quint64 stamp_clock(const QString& stamp)
{
    return QStringView(stamp).left(16).toULongLong(nullptr, 16);
}

// The zeros in front make text order follow the clocks: 255 gives "00000000000000ff-" and the
// device. Without them "ff" would sort after "100".
QString make_stamp(quint64 clock, const QString& device)
{
    return QStringLiteral("%1-%2").arg(clock, 16, 16, QLatin1Char('0')).arg(device);
}

namespace {

bool is_id_char(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
}

// Small letters only, since 'F' sorts before 'a' and capitals would break the text order of
// stamps. Empty text passes, so callers check the length themselves.
bool is_hex(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f');
    });
}

// With neither '.' nor '/' allowed, an id used as a folder name cannot be ".." or lead into
// another folder.
bool is_safe_id_view(QStringView id)
{
    return !id.isEmpty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), is_id_char);
}

}  // namespace

QString new_uid(qint64 now_ms)
{
    // Kept within 48 bits so that the time takes exactly 12 hex digits and ids sort by it; a
    // negative time counts as 0.
    const auto ms = static_cast<qulonglong>(std::clamp<qint64>(now_ms, 0, (qint64{1} << 48) - 1));
    return QStringLiteral("%1").arg(ms, 12, 16, QLatin1Char('0')) +
           QUuid::createUuid().toString(QUuid::Id128).left(20);
}

// Checked by hand: every record of a file passes here several times.
bool is_safe_id(const QString& id)
{
    return is_safe_id_view(id);
}

bool is_picture_name(const QString& name)
{
    const QStringView view(name);
    if (view.size() < 64 || !is_hex(view.left(64))) {
        return false;
    }
    const QStringView ext = view.mid(64);
    // The size counts the dot, so 1 to 8 letters or digits follow it: ".jpeg" passes, "." and
    // ".tar.gz" do not.
    return ext.isEmpty() || (ext.size() >= 2 && ext.size() <= 9 && ext.front() == u'.' &&
                             std::all_of(ext.begin() + 1, ext.end(),
                                         [](QChar c) { return c != u'-' && c != u'_' && is_id_char(c); }));
}

bool is_stamp(const QString& stamp)
{
    const QStringView view(stamp);
    return view.size() > 17 && is_hex(view.left(16)) && view.at(16) == u'-' && is_safe_id_view(view.mid(17));
}

qint64 stamp_ms(const QString& stamp)
{
    bool ok = false;
    const qulonglong hlc = QStringView(stamp).left(16).toULongLong(&ok, 16);
    // The milliseconds are the upper 48 bits: a clock of 0000000000020003 gives 2. Text without a
    // hex clock gives 0.
    return ok ? static_cast<qint64>(hlc >> 16) : 0;
}

std::string record_to_json(const SyncRecord& r)
{
    json object = {{"k", KIND_NAMES[static_cast<int>(r.kind)]}, {"u", utf8(r.uid)}, {"s", utf8(r.stamp)}};
    if (r.type == SyncRecord::Type::alias) {
        object["a"] = utf8(r.survivor);
        // An indent of -1 keeps the record on one line, and `replace` puts a substitute for
        // invalid UTF-8 where dump would otherwise throw.
        return object.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    if (r.type == SyncRecord::Type::deleted) {
        object["d"] = 1;
        return object.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    object["o"] = utf8(r.origin);
    object["ca"] = utf8(r.created_at);
    if (r.kind == ItemKind::category) {
        object["name"] = utf8(r.name);
    } else if (r.kind == ItemKind::link) {
        object["t"] = utf8(r.title);
        object["url"] = utf8(r.url);
        // None is left out: a reader takes a missing one as none.
        if (!r.category_uid.isEmpty()) {
            object["c"] = utf8(r.category_uid);
        }
        // Having no picture and not carrying it both leave out "p". The difference is in "fs",
        // where a picture not carried stands under "0", so the reader does not take it for
        // removed.
        if (r.carries(link_field::picture) && !r.picture.isEmpty()) {
            object["p"] = utf8(r.picture);
        }
    } else {
        object["text"] = utf8(r.content);
        object["color"] = utf8(r.color);
        object["pin"] = r.pinned;
        object["x"] = r.pos_x;
        object["y"] = r.pos_y;
        object["ua"] = utf8(r.updated_at);
    }
    // Grouped by stamp: the older fields of an edit mostly share one.
    std::vector<std::pair<QString, std::string>> older;
    for (int i = 0; i < field_count(r.kind); ++i) {
        // A field without its own stamp, or with the record's, needs no entry: the reader's
        // field_stamp falls back to the record's stamp.
        const QString stamp = r.carries(i) ? r.field_stamps.at(i) : UNKNOWN_STAMP;
        if (stamp.isEmpty() || stamp == r.stamp) {
            continue;
        }
        auto group =
            std::find_if(older.begin(), older.end(), [&](const auto& g) { return g.first == stamp; });
        if (group == older.end()) {
            older.emplace_back(stamp, field_key(r.kind, i));
        } else {
            // A title and an address with the same older stamp end up as "t url" under it, which
            // read_field_stamps splits at the spaces.
            group->second += std::string(" ") + field_key(r.kind, i);
        }
    }
    if (!older.empty()) {
        json groups = json::object();
        for (const auto& [stamp, keys] : older) {
            groups[utf8(stamp)] = keys;
        }
        object["fs"] = std::move(groups);
    }
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<SyncRecord> record_from_json(const char* data, size_t size)
{
    // Qt's reader: it hands out the texts as QString at once, and limits nesting.
    QJsonParseError error{};
    // fromRawData makes no copy, so `data` has to stay unchanged while it is parsed.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(data, static_cast<qsizetype>(size)), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    SyncRecord r;
    const auto kind = text_field(object, QLatin1StringView("k"));
    const auto uid = text_field(object, QLatin1StringView("u"));
    const auto stamp = text_field(object, QLatin1StringView("s"));
    if (!kind || !uid || !stamp || !is_safe_id(*uid) || !is_stamp(*stamp)) {
        return std::nullopt;
    }
    if (*kind == u"c") {
        r.kind = ItemKind::category;
    } else if (*kind == u"l") {
        r.kind = ItemKind::link;
    } else if (*kind == u"n") {
        r.kind = ItemKind::note;
    } else {
        return std::nullopt;
    }
    r.uid = *uid;
    r.stamp = clamped(*stamp);
    // Looked for before "d", so a line with both is an alias. Neither an alias nor a deletion
    // needs an origin or values.
    if (const auto survivor = text_field(object, QLatin1StringView("a"))) {
        r.type = SyncRecord::Type::alias;
        r.survivor = *survivor;
        // Aliases point to the smaller id, so following them always ends.
        return is_safe_id(r.survivor) && r.survivor < r.uid ? std::optional(r) : std::nullopt;
    }
    if (object.contains(QLatin1StringView("d"))) {
        r.type = SyncRecord::Type::deleted;
        return r;
    }
    r.origin = text_field(object, QLatin1StringView("o")).value_or(QString());
    // A missing origin was read as empty, which is_safe_id refuses.
    if (!is_safe_id(r.origin) || !read_values(object, r) || !read_field_stamps(object, r)) {
        return std::nullopt;
    }
    return r;
}

}  // namespace pellio::sync

#include "pellio/core/storage/backup_layout.h"

#include "pellio/core/storage/backup_copy.h"
#include "pellio/core/storage/db.h"
#include "pellio/core/storage/db_connection.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <QDir>

#include <algorithm>
#include <map>
#include <string>

namespace pellio {

namespace {

struct SchemaObject {
    QString type;
    QString name;
    QString sql;
};

// Every object of the schema by its name in lower case (SQL names compare without regard to case),
// sync's tables and their indexes aside.
// An index SQLite makes for a UNIQUE or PRIMARY KEY constraint has no text of its own; it follows
// from its table's text, so it is left out.
std::map<QString, SchemaObject> schema_of(SQLite::Database& db)
{
    std::map<QString, SchemaObject> out;
    SQLite::Statement st(db,
                         "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND NOT (type IN "
                         "('table', 'index') AND tbl_name LIKE 'sync\\_%' ESCAPE '\\');");
    while (st.executeStep()) {
        SchemaObject object{QString::fromStdString(st.getColumn(0).getString()),
                            QString::fromStdString(st.getColumn(1).getString()),
                            normalized_schema_sql(QString::fromStdString(st.getColumn(2).getString()))};
        out.emplace(object.name.toLower(), std::move(object));
    }
    return out;
}

// The parts of a create statement: what comes before the first parenthesis, the definitions inside
// it split at the commas outside any inner parenthesis, and what follows the closing one.
struct TableText {
    QString head;
    QStringList items;
    QString tail;
};

TableText split_table(const QString& sql)
{
    TableText out;
    const qsizetype open = sql.indexOf(u'(');
    const qsizetype close = sql.lastIndexOf(u')');
    if (open < 0 || close < open) {
        out.head = sql;
        return out;
    }
    out.head = sql.left(open);
    out.tail = sql.mid(close + 1);
    int depth = 0;
    QString item;
    for (const QChar c : QStringView(sql).mid(open + 1, close - open - 1)) {
        depth += c == u'(' ? 1 : c == u')' ? -1 : 0;
        if (c == u',' && depth == 0) {
            out.items << item;
            item.clear();
        } else {
            item += c;
        }
    }
    out.items << item;
    return out;
}

// A table of ours as an older program made it may lack definitions that came later (a column, a
// constraint); every definition it has must be one of ours, and nothing may surround them.
bool same_or_older_table(const QString& file_sql, const QString& our_sql)
{
    const TableText file = split_table(file_sql);
    const TableText ours = split_table(our_sql);
    if (file.head != ours.head || file.tail != ours.tail) {
        return false;
    }
    return std::all_of(file.items.begin(), file.items.end(),
                       [&](const QString& item) { return ours.items.contains(item); });
}

QString pragma_text(SQLite::Database& db, const char* name)
{
    return QString::fromStdString(db.execAndGet(std::string("PRAGMA ") + name + ";").getString());
}

// The header values a program may set for itself; a file of another program's setting is not ours.
const char* const HEADER_PRAGMAS[] = {"user_version", "application_id", "encoding", "auto_vacuum"};

QStringList layout_problems(SQLite::Database& file, SQLite::Database& reference)
{
    QStringList problems;
    const auto ours = schema_of(reference);
    for (const auto& [key, object] : schema_of(file)) {
        const auto it = ours.find(key);
        if (it == ours.end() || it->second.type != object.type) {
            problems << QStringLiteral("the %1 \"%2\" is not part of a Pellio library")
                            .arg(object.type, object.name);
        } else if (object.type == QLatin1StringView("table")
                       ? !same_or_older_table(object.sql, it->second.sql)
                       : it->second.sql != object.sql) {
            problems << QStringLiteral("the %1 \"%2\" is defined differently from a Pellio library's")
                            .arg(object.type, object.name);
        }
    }
    for (const char* pragma : HEADER_PRAGMAS) {
        const QString value = pragma_text(file, pragma);
        if (value != pragma_text(reference, pragma)) {
            problems << QStringLiteral("its %1 is %2").arg(QLatin1StringView(pragma), value);
        }
    }
    return problems;
}

}  // namespace

QString normalized_schema_sql(const QString& sql)
{
    QString out;
    out.reserve(sql.size());
    bool space = false;
    for (const QChar c : sql) {
        if (c.isSpace()) {
            space = true;
            continue;
        }
        const bool punctuation = c == u'(' || c == u')' || c == u',' || c == u';';
        if (space && !out.isEmpty() && !punctuation && !out.endsWith(u'(') && !out.endsWith(u',')) {
            out += u' ';
        }
        space = false;
        out += c.toLower();
    }
    while (out.endsWith(u';')) {
        out.chop(1);
    }
    return out;
}

QStringList layout_differences(const QString& path)
{
    try {
        Database fresh(QStringLiteral(":memory:"));
        SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
        return layout_problems(file, connection_of(fresh));
    } catch (const std::exception& e) {
        throw BackupError(QStringLiteral("The layout of %1 cannot be read: %2")
                              .arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what()))
                              .toStdString());
    }
}

}  // namespace pellio

// Copies of a database made through SQLite: a backup (the committed content,
// page for page, through SQLite's online backup) and a rebuild (the schema
// and full scans of the tables, every index built afresh), never the file's
// bytes read past the engine.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/dao/connection.h"

namespace dao {

namespace {

constexpr int kPagesAtOnce = 256;
// The engine asks the progress every so many steps of a statement.
constexpr int kStepsBetweenReports = 20000;

QString shown(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

bool run(sqlite3* db, const QByteArray& sql) { return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK; }

// A name between double quotes, as SQLite quotes an identifier.
QByteArray quoted(const QString& name) {
    QByteArray out = name.toUtf8();
    out.replace('"', "\"\"");
    return '"' + out + '"';
}

// A connection's last failure, on the side of the copy it stands for.
CopyError failureOn(sqlite3* db, CopyError::Side side, const QString& prefix) {
    return CopyError(engineError(db, prefix), side);
}

// Which file an engine result of the backup stands for: a read of the
// database, or a write of the copy (the copy's own pages are never read
// back: it starts empty).
CopyError::Side sideOf(int code) {
    if ((code & 0xFF) == SQLITE_FULL) return CopyError::Side::Copy;
    if ((code & 0xFF) == SQLITE_IOERR && code != SQLITE_IOERR && code != SQLITE_IOERR_READ &&
        code != SQLITE_IOERR_SHORT_READ && code != SQLITE_IOERR_LOCK && code != SQLITE_IOERR_RDLOCK &&
        code != SQLITE_IOERR_CHECKRESERVEDLOCK && code != SQLITE_IOERR_SHMOPEN && code != SQLITE_IOERR_SHMMAP &&
        code != SQLITE_IOERR_SHMSIZE && code != SQLITE_IOERR_SHMLOCK && code != SQLITE_IOERR_FSTAT)
        return CopyError::Side::Copy;
    return CopyError::Side::Database;
}

// Which file a failure of the work on `copy` stands for: the file the
// system's call that failed was on, where the layer recorded it (the
// copy's pages are read back too once SQLite's cache gives them up, and
// its size asked), else as sideOf tells by the engine's code.
CopyError::Side sideOfFailure(int code, const QString& copy) {
    const SystemFailure f = lastSystemFailure();
    if (f.call != SystemCall::None && !f.path.isEmpty()) {
        const QFileInfo failedOn(QFile::decodeName(f.path)), ours(copy);
        const bool isCopy = failedOn.absoluteFilePath() == ours.absoluteFilePath() ||
                            (!ours.canonicalFilePath().isEmpty() && failedOn.canonicalFilePath() == ours.canonicalFilePath());
        // A journal of the copy's is the copy's.
        const bool besideCopy = failedOn.absoluteFilePath().startsWith(ours.absoluteFilePath() + QLatin1Char('-'));
        return isCopy || besideCopy ? CopyError::Side::Copy : CopyError::Side::Database;
    }
    return sideOf(code);
}

// Closes a raw connection whatever ends the work.
struct Raw {
    sqlite3* db = nullptr;
    ~Raw() { sqlite3_close_v2(db); }
};

// The copy's own connection: a new file, no journal (a copy that fails is
// thrown away whole), no sync (it is synced, or read back, by whoever keeps it).
void openCopy(Raw& copy, const QString& path) {
    // Made first as any new file (0666 less the umask): SQLite would make it
    // 0644 whatever the umask, which a folder shared by a group cannot use.
    if (const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        fd >= 0)
        ::close(fd);
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &copy.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK)
        throw failureOn(copy.db, CopyError::Side::Copy, QStringLiteral("Could not make the copy '%1': ").arg(shown(path)));
    sqlite3_extended_result_codes(copy.db, 1);
    sqlite3_busy_timeout(copy.db, busyTimeout());
    if (!run(copy.db, "PRAGMA main.journal_mode=OFF; PRAGMA main.synchronous=OFF"))
        throw failureOn(copy.db, CopyError::Side::Copy, QStringLiteral("Could not make the copy '%1': ").arg(shown(path)));
}

int progressTrampoline(void* context) {
    const auto* progress = static_cast<const Progress*>(context);
    return (*progress)(0, 0) ? 0 : 1;
}

// One number a statement gives on `db`, its one parameter bound to
// `text`; nothing when it fails (the connection holds why).
std::optional<qint64> numberOf(sqlite3* db, const char* sql, const QString& text = QString()) {
    OwnedStatement st(db, sql);
    if (!st.st) return std::nullopt;
    const QByteArray bound = text.toUtf8();
    if (sqlite3_bind_parameter_count(st.st) > 0)
        sqlite3_bind_text(st.st, 1, bound.constData(), bound.size(), SQLITE_TRANSIENT);
    if (sqlite3_step(st.st) != SQLITE_ROW) return std::nullopt;
    return sqlite3_column_int64(st.st, 0);
}

// The statement that copies the rows of `table` (made in the copy, "main",
// already) from the database ("src"), through the table alone. A table
// without an index of its own yet has its records copied as they are (the
// engine's transfer); one with an index (a constraint's) gets its rows one by
// one, the index entries computed from them. A table without a key column of
// its own keeps the numbers (rowid) its rows had. Nothing when the copy's
// schema cannot be read (the connection holds why).
std::optional<QByteArray> rowsOf(sqlite3* db, const QString& table, const QString& sql) {
    const QByteArray name = quoted(table);
    const auto indexes = numberOf(db, "SELECT count(*) FROM main.sqlite_master WHERE type = 'index' AND tbl_name = ?", table);
    const auto integerKey = numberOf(
        db, "SELECT count(*) = 1 AND sum(upper(type) = 'INTEGER') = 1 FROM main.pragma_table_info(?) WHERE pk > 0", table);
    if (!indexes || !integerKey) return std::nullopt;
    const bool indexed = *indexes > 0;
    const bool ownKey = sql.contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive) || *integerKey == 1;
    if (!indexed && ownKey) return "INSERT INTO main." + name + " SELECT * FROM src." + name + " NOT INDEXED";
    // The columns stored (a generated one is computed again).
    QStringList columns;
    {
        OwnedStatement st(db, "SELECT name FROM main.pragma_table_xinfo(?) WHERE hidden = 0 ORDER BY cid");
        if (!st.st) return std::nullopt;
        const QByteArray bound = table.toUtf8();
        sqlite3_bind_text(st.st, 1, bound.constData(), bound.size(), SQLITE_TRANSIENT);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(st.st)) == SQLITE_ROW)
            columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.st, 0)));
        if (rc != SQLITE_DONE || columns.isEmpty()) return std::nullopt;
    }
    QByteArray list;
    if (!ownKey)
        for (const char* alias : {"rowid", "_rowid_", "oid"})
            if (!columns.contains(QLatin1String(alias), Qt::CaseInsensitive)) {
                list = alias;
                break;
            }
    for (const QString& c : columns) list += (list.isEmpty() ? "" : ", ") + quoted(c);
    return "INSERT INTO main." + name + " (" + list + ") SELECT " + list + " FROM src." + name + " NOT INDEXED";
}

// The text encoding of the database at `database` when it is UTF-16
// ("UTF-16le", "UTF-16be"; empty for UTF-8), read by a connection of its
// own. A header the engine cannot read says nothing here (the rebuild names
// that damage); a failure to read it for another cause (the disk) is thrown.
QByteArray encodingOf(const QString& database, const QString& prefix) {
    Raw look;
    const auto failed = [&] {
        const int code = sqlite3_extended_errcode(look.db) & 0xFF;
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) return false;
        throw failureOn(look.db, CopyError::Side::Database, prefix);
    };
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &look.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        failed();
        return {};
    }
    sqlite3_extended_result_codes(look.db, 1);
    sqlite3_busy_timeout(look.db, busyTimeout());
    sqlite3_stmt* st = nullptr;
    QByteArray encoding;
    if (sqlite3_prepare_v2(look.db, "PRAGMA encoding", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        encoding = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    if (encoding.isEmpty()) failed();
    return encoding == "UTF-16le" || encoding == "UTF-16be" ? encoding : QByteArray();
}

}  // namespace

bool backupInto(const QString& database, const QString& copy, const Progress& progress) {
    const QString prefix = QStringLiteral("Could not copy the database '%1': ").arg(shown(database));
    struct Source {
        sqlite3* db = nullptr;
        ~Source() {
            if (!db) return;
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            closeHandle(db);
        }
    } source;
    try {
        source.db = openHandle(database);
    } catch (const Error& e) {
        throw CopyError(e, CopyError::Side::Database);
    }
    sqlite3_extended_result_codes(source.db, 1);
    // One state of the database: a read transaction held to the last page
    // (its first read rolls back the journal of a write another program left
    // unfinished). Reading the header's schema version begins it without the
    // schema itself, which damage may have made unreadable.
    if (!run(source.db, "BEGIN; PRAGMA schema_version;"))
        throw failureOn(source.db, CopyError::Side::Database, prefix);

    Raw target;
    openCopy(target, copy);
    sqlite3_backup* backup = sqlite3_backup_init(target.db, "main", source.db, "main");
    if (!backup) throw failureOn(target.db, CopyError::Side::Copy, prefix);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_backup_step(backup, kPagesAtOnce)) == SQLITE_OK) {
        const qint64 total = sqlite3_backup_pagecount(backup);
        if (progress && !progress(total - sqlite3_backup_remaining(backup), total)) {
            sqlite3_backup_finish(backup);
            return false;
        }
    }
    // The backup's failure reaches the copy's connection as it ends, with
    // the system's error of the call that failed.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        const CopyError::Side side = sideOfFailure(rc, copy);
        Error e = (sqlite3_errcode(target.db) & 0xFF) == (rc & 0xFF)
                      ? engineError(target.db, prefix)
                      : Error(prefix + QString::fromUtf8(sqlite3_errstr(rc)), kindOfResult(rc));
        if (side == CopyError::Side::Database) e.onFile(database);
        throw CopyError(e, side);
    }
    // A copy of a database another program keeps in WAL mode carries the
    // header's mark of it: the copy is one whole file in rollback mode. Its
    // first page read back as damaged is the database's damage, copied.
    if (!run(target.db, "PRAGMA main.journal_mode=DELETE")) {
        const int code = sqlite3_extended_errcode(target.db) & 0xFF;
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
            Error e(prefix + QString::fromUtf8(sqlite3_errmsg(target.db)), Error::Kind::Damaged);
            throw CopyError(e.onFile(database), CopyError::Side::Database);
        }
        throw failureOn(target.db, CopyError::Side::Copy, prefix);
    }
    return true;
}

Rebuild rebuildInto(const QString& database, const QString& copy, int pageSize, const Progress& progress) {
    clearSystemFailure();
    const QString prefix = QStringLiteral("Could not rebuild the database '%1': ").arg(shown(database));
    Raw target;
    openCopy(target, copy);
    sqlite3* db = target.db;
    // The copy takes the database's text encoding before anything is written
    // into it: SQLite attaches only a database of the same encoding, and
    // keeps a file's encoding for its life.
    const QByteArray encoding = encodingOf(database, prefix);
    if (!encoding.isEmpty() && !run(db, "PRAGMA main.encoding='" + encoding + "'"))
        throw failureOn(db, CopyError::Side::Copy, prefix);
    // The database is read through the copy's connection, as "src".
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "ATTACH ? AS src", -1, &st, nullptr);
        const QByteArray path = QFile::encodeName(QFileInfo(database).absoluteFilePath());
        sqlite3_bind_text(st, 1, path.constData(), path.size(), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            // A schema the engine cannot read (its page, or the text of a
            // table or an index in it) is damage the rebuild cannot mend.
            const QString words = QString::fromUtf8(sqlite3_errmsg(db));
            const int code = sqlite3_extended_errcode(db) & 0xFF;
            if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB || words.contains(QLatin1String("malformed")) ||
                words.contains(QLatin1String("not a database"))) {
                Rebuild damaged;
                damaged.unreadableTable = QStringLiteral("sqlite_master");
                damaged.headerDamaged = code == SQLITE_NOTADB || words.contains(QLatin1String("not a database"));
                damaged.detail = words;
                return damaged;
            }
            throw failureOn(db, CopyError::Side::Database, prefix);
        }
    }
    Rebuild result;
    const auto failed = [&](CopyError::Side side) { return failureOn(db, side, prefix); };
    const auto failure = [&] { return sqlite3_extended_errcode(db) & 0xFF; };
    const auto stopped = [&] { return failure() == SQLITE_INTERRUPT; };
    // A statement reading `table` failed: damage in it ends the rebuild there,
    // naming it; a request to stop ends it quietly; any other cause is thrown.
    const auto readFailed = [&](const QString& table) {
        if (stopped()) return result;
        // Rows a unique constraint of the table refuses (a damaged index let
        // them in): no row may be dropped for them, so the table is named.
        if (failure() == SQLITE_CONSTRAINT) result.duplicateKeys = true;
        else if (failure() != SQLITE_CORRUPT && failure() != SQLITE_NOTADB)
            throw failed(sideOfFailure(sqlite3_extended_errcode(db), copy));
        result.unreadableTable = table;
        result.detail = QString::fromUtf8(sqlite3_errmsg(db));
        return result;
    };

    // The schema, in the order it was made.
    struct Object {
        QString type, name, table, sql;
        qint64 rootpage = 0;
    };
    std::vector<Object> schema;
    if (!run(db, "BEGIN")) throw failed(CopyError::Side::Database);
    {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql, rootpage FROM src.sqlite_master ORDER BY rowid",
                                    -1, &st, nullptr);
        if (rc == SQLITE_OK) rc = SQLITE_ROW;
        while (rc == SQLITE_ROW && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto text = [st](int i) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); };
            schema.push_back({text(0), text(1), text(2), text(3), sqlite3_column_int64(st, 4)});
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) return readFailed(QStringLiteral("sqlite_master"));
    }
    // The database's own settings, before the copy's first page is written.
    // A value that cannot be read is a failure to read the database, never
    // a value of its own in the copy.
    const auto setting = [&](const char* sql) {
        const auto value = numberOf(db, sql);
        if (!value) throw failed(sideOfFailure(sqlite3_extended_errcode(db), copy));
        return *value;
    };
    const qint64 ownPageSize = setting("PRAGMA src.page_size");
    const qint64 autoVacuum = setting("PRAGMA src.auto_vacuum");
    const qint64 userVersion = setting("PRAGMA src.user_version");
    const qint64 applicationId = setting("PRAGMA src.application_id");
    if (!run(db, "COMMIT")) throw failed(CopyError::Side::Database);
    if (!run(db, "PRAGMA main.page_size=" + QByteArray::number(pageSize > 0 ? pageSize : ownPageSize) +
                     "; PRAGMA main.auto_vacuum=" + QByteArray::number(std::max<qint64>(autoVacuum, 0)) +
                     "; PRAGMA main.user_version=" + QByteArray::number(userVersion) +
                     "; PRAGMA main.application_id=" + QByteArray::number(applicationId)))
        throw failed(CopyError::Side::Copy);

    if (progress) sqlite3_progress_handler(db, kStepsBetweenReports, progressTrampoline, const_cast<Progress*>(&progress));
    // One read of the database for the whole copy.
    if (!run(db, "BEGIN")) throw failed(CopyError::Side::Database);
    const auto isInternal = [](const QString& name) { return name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive); };
    // A statement of the schema the engine refuses to run again (its text
    // damaged) is damage of the schema, named; any other failure is the copy's.
    const auto schemaFailed = [&](const Object& o) {
        if (stopped()) return result;
        if (failure() == SQLITE_CONSTRAINT) {
            result.duplicateKeys = true;
            result.unreadableTable = o.table;
            result.damagedObject = o.name;
            result.detail = QString::fromUtf8(sqlite3_errmsg(db));
            return result;
        }
        if (failure() != SQLITE_ERROR) throw failed(CopyError::Side::Copy);
        result.unreadableTable = QStringLiteral("sqlite_master");
        result.damagedObject = o.name;
        result.detail = QString::fromUtf8(sqlite3_errmsg(db));
        return result;
    };
    // The tables, empty, with the indexes their constraints make.
    for (const Object& o : schema) {
        if (o.type != QLatin1String("table") || o.rootpage == 0 || isInternal(o.name)) continue;
        if (!run(db, o.sql.toUtf8())) return schemaFailed(o);
    }
    // Their rows, read through each table alone.
    for (const Object& o : schema) {
        if (o.type != QLatin1String("table") || o.rootpage == 0 || isInternal(o.name)) continue;
        if (progress && !progress(0, 0)) return result;
        const auto rows = rowsOf(db, o.name, o.sql);
        if (!rows) throw failed(CopyError::Side::Copy);
        if (!run(db, *rows)) return readFailed(o.name);
    }
    // The numbers AUTOINCREMENT gave, never to be given again, and the
    // statistics of ANALYZE, as they were.
    for (const Object& o : schema) {
        if (o.type != QLatin1String("table")) continue;
        QByteArray make;
        if (o.name.compare(QLatin1String("sqlite_sequence"), Qt::CaseInsensitive) == 0) make = "";
        else if (o.name.compare(QLatin1String("sqlite_stat1"), Qt::CaseInsensitive) == 0) make = "ANALYZE main.sqlite_master; ";
        else continue;
        const QByteArray table = quoted(o.name);
        if (!run(db, make + "DELETE FROM main." + table + "; INSERT INTO main." + table + " SELECT * FROM src." + table))
            return readFailed(o.name);
    }
    // Every index built afresh from the rows.
    for (const Object& o : schema) {
        if (o.type != QLatin1String("index") || o.sql.isEmpty()) continue;
        if (!run(db, o.sql.toUtf8())) return schemaFailed(o);
    }
    // Views, triggers and virtual tables hold no rows: their entries as they were.
    if (!run(db, "PRAGMA writable_schema=ON; INSERT INTO main.sqlite_master SELECT * FROM src.sqlite_master WHERE "
                 "type IN ('view', 'trigger') OR (type = 'table' AND rootpage = 0); PRAGMA writable_schema=OFF")) {
        if (stopped()) return result;
        throw failed(CopyError::Side::Copy);
    }
    if (!run(db, "COMMIT")) {
        if (stopped()) return result;
        throw failed(CopyError::Side::Copy);
    }
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    if (!run(db, "DETACH src")) throw failed(CopyError::Side::Database);
    result.done = true;
    return result;
}

}  // namespace dao

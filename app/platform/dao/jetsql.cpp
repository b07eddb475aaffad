// Jet SQL to SQLite. The program writes its statements in the dialect of the
// engine it was designed on; this turns them into SQLite's, token by token.
// Text between quotes and names between brackets are copied untouched.
#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <QHash>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/dao/connection.h"

namespace dao {

namespace {

enum class Tok { Space, Word, Number, String, Name, Date, Punct };

struct Token {
    Tok kind;
    QString text;
};

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

QString singleQuoted(const QString& body) {
    QString out;
    out.reserve(body.size() + 2);
    out += u'\'';
    for (QChar c : body) {
        if (c == u'\'') out += u'\'';
        out += c;
    }
    out += u'\'';
    return out;
}

// The body of a #...# literal as stored date text: m/d/yyyy (day first when
// the first number cannot be a month, as the engine read it), yyyy-m-d, an
// optional time h:mm[:ss] [AM|PM]; a time alone falls on 30 December 1899.
QString jetDateLiteral(const QString& body) {
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(?:(\d{1,4})[/\-.](\d{1,2})[/\-.](\d{1,4}))?\s*(?:(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*([AaPp][Mm])?)?\s*$)"));
    const auto m = re.match(body);
    const auto bad = [&]() {
        return Error(QStringLiteral("Syntax error in date in query expression '#%1#'.").arg(body));
    };
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(4).isEmpty())) throw bad();
    QDate date(1899, 12, 30);
    if (!m.captured(1).isEmpty()) {
        const QString a = m.captured(1), b = m.captured(2), c = m.captured(3);
        int year, month, day;
        if (a.size() >= 3) {
            year = a.toInt(), month = b.toInt(), day = c.toInt();
        } else {
            month = a.toInt(), day = b.toInt(), year = c.toInt();
            if (month > 12 && day <= 12) std::swap(month, day);
            if (c.size() <= 2) year = year < 30 ? 2000 + year : 1900 + year;
        }
        date = QDate(year, month, day);
        if (!date.isValid()) throw bad();
    }
    QTime time(0, 0);
    if (!m.captured(4).isEmpty()) {
        int hour = m.captured(4).toInt();
        const QString meridian = m.captured(7).toUpper();
        if (!meridian.isEmpty()) {
            if (hour < 1 || hour > 12) throw bad();
            hour = hour % 12 + (meridian == u"PM" ? 12 : 0);
        }
        time = QTime(hour, m.captured(5).toInt(), m.captured(6).toInt());
        if (!time.isValid()) throw bad();
    }
    return storedDateTime(QDateTime(date, time));
}

std::vector<Token> tokenize(const QString& sql) {
    std::vector<Token> out;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const int start = i;
        if (c.isSpace()) {
            while (i < n && sql[i].isSpace()) ++i;
            out.push_back({Tok::Space, sql.mid(start, i - start)});
        } else if (c == u'\'' || c == u'"') {
            // A string; the quote doubled stands for itself.
            QString body;
            ++i;
            bool closed = false;
            while (i < n) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        body += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                body += sql[i++];
            }
            if (!closed)
                throw Error(QStringLiteral("Syntax error in string in query expression '%1'.")
                                .arg(sql.mid(start)));
            out.push_back({Tok::String, singleQuoted(body)});
        } else if (c == u'[' || c == u'`') {
            const QChar close = c == u'[' ? u']' : u'`';
            const int end = sql.indexOf(close, i + 1);
            if (end < 0)
                throw Error(QStringLiteral("Invalid bracketing of name '%1'.").arg(sql.mid(start)));
            i = end + 1;
            out.push_back({Tok::Name, sql.mid(start, i - start)});
        } else if (c == u'#') {
            const int end = sql.indexOf(u'#', i + 1);
            if (end < 0)
                throw Error(QStringLiteral("Syntax error in date in query expression '%1'.")
                                .arg(sql.mid(start)));
            out.push_back({Tok::Date, singleQuoted(jetDateLiteral(sql.mid(i + 1, end - i - 1)))});
            i = end + 1;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'.')) {
                // an exponent's sign belongs to the number
                if ((sql[i] == u'e' || sql[i] == u'E') && i + 1 < n &&
                    (sql[i + 1] == u'+' || sql[i + 1] == u'-'))
                    ++i;
                ++i;
            }
            out.push_back({Tok::Number, sql.mid(start, i - start)});
        } else if (isWordChar(c)) {
            while (i < n && isWordChar(sql[i])) ++i;
            out.push_back({Tok::Word, sql.mid(start, i - start)});
        } else {
            // Two-character operators stay together.
            if (i + 1 < n) {
                const QString two = sql.mid(i, 2);
                if (two == u"<>" || two == u"<=" || two == u">=" || two == u"!=" || two == u"||") {
                    out.push_back({Tok::Punct, two});
                    i += 2;
                    continue;
                }
            }
            out.push_back({Tok::Punct, QString(c)});
            ++i;
        }
    }
    return out;
}

bool isWord(const Token& t, const char* word) {
    return t.kind == Tok::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The index of the next token that is not blank, or -1.
int nextSolid(const std::vector<Token>& toks, int i) {
    for (int j = i + 1; j < static_cast<int>(toks.size()); ++j)
        if (toks[j].kind != Tok::Space) return j;
    return -1;
}

QString unbracket(const QString& name) {
    if (name.size() >= 2 && ((name.front() == u'[' && name.back() == u']') ||
                             (name.front() == u'`' && name.back() == u'`')))
        return name.mid(1, name.size() - 2);
    return name;
}

// Where an operand of & ends: & binds looser than arithmetic and tighter
// than comparisons and the logical words.
bool endsConcatOperand(const Token& t) {
    if (t.kind == Tok::Punct) {
        static const char* const stops[] = {",", ";", "=", "<", ">", "<>", "<=", ">=", "!="};
        for (const char* s : stops)
            if (t.text == QLatin1String(s)) return true;
        return false;
    }
    if (t.kind != Tok::Word) return false;
    static const char* const words[] = {
        "SELECT", "DISTINCT", "DISTINCTROW", "TOP", "WHERE", "AND", "OR", "NOT", "XOR", "ON", "WHEN", "THEN",
        "ELSE", "CASE", "END", "LIKE", "BETWEEN", "IS", "IN", "BY", "HAVING", "SET", "VALUES", "AS", "FROM",
        "INTO", "ORDER", "GROUP", "ASC", "DESC", "JOIN", "UNION", "ALL", "ESCAPE", "COLLATE", "EXISTS", "LIMIT"};
    for (const char* w : words)
        if (isWord(t, w)) return true;
    return false;
}

// The partner of the bracket at i, scanning in `step` direction; -1 when none.
int matchingParen(const std::vector<Token>& toks, int i, int step) {
    int depth = 0;
    for (int j = i; j >= 0 && j < static_cast<int>(toks.size()); j += step) {
        if (toks[j].kind != Tok::Punct) continue;
        if (toks[j].text == u"(") depth += step;
        else if (toks[j].text == u")") depth -= step;
        if (depth == 0) return j;
    }
    return -1;
}

// a & b & c becomes jet_concat(a, b, c): Jet's & takes a Null as empty text,
// where SQLite's || would make the whole result Null.
void rewriteConcatenation(std::vector<Token>& toks) {
    for (;;) {
        int amp = -1;
        for (int i = 0; i < static_cast<int>(toks.size()); ++i)
            if (toks[i].kind == Tok::Punct && toks[i].text == u"&") {
                amp = i;
                break;
            }
        if (amp < 0) return;
        // The left operand.
        int left = amp;
        for (int j = amp - 1; j >= 0; --j) {
            const Token& t = toks[j];
            if (t.kind == Tok::Space) continue;
            if (t.kind == Tok::Punct && t.text == u")") {
                const int open = matchingParen(toks, j, -1);
                if (open < 0) break;
                j = open;
                left = open;
                continue;
            }
            if ((t.kind == Tok::Punct && t.text == u"(") || endsConcatOperand(t)) break;
            // the number of TOP n is no operand
            if (t.kind == Tok::Number) {
                int k = j - 1;
                while (k >= 0 && toks[k].kind == Tok::Space) --k;
                if (k >= 0 && isWord(toks[k], "TOP")) break;
            }
            left = j;
        }
        // The right operands, through every & of the same level.
        int right = amp;
        std::vector<int> amps{amp};
        for (int j = amp + 1; j < static_cast<int>(toks.size()); ++j) {
            const Token& t = toks[j];
            if (t.kind == Tok::Space) continue;
            if (t.kind == Tok::Punct && t.text == u"(") {
                const int close = matchingParen(toks, j, 1);
                if (close < 0) break;
                j = close;
                right = close;
                continue;
            }
            if (t.kind == Tok::Punct && t.text == u"&") {
                amps.push_back(j);
                continue;
            }
            if ((t.kind == Tok::Punct && t.text == u")") || endsConcatOperand(t)) break;
            right = j;
        }
        if (left == amp || right <= amps.back()) {
            // An & without an operand: let the engine report the statement.
            toks[amp].text = QStringLiteral("||");
            toks[amp].kind = Tok::Word;
            continue;
        }
        std::vector<Token> call;
        call.push_back({Tok::Word, QStringLiteral("jet_concat")});
        call.push_back({Tok::Punct, QStringLiteral("(")});
        size_t a = 0;
        for (int j = left; j <= right; ++j) {
            if (a < amps.size() && j == amps[a]) {
                while (!call.empty() && call.back().kind == Tok::Space) call.pop_back();
                call.push_back({Tok::Punct, QStringLiteral(",")});
                while (j + 1 <= right && toks[j + 1].kind == Tok::Space) ++j;
                ++a;
                continue;
            }
            call.push_back(toks[j]);
        }
        call.push_back({Tok::Punct, QStringLiteral(")")});
        toks.erase(toks.begin() + left, toks.begin() + right + 1);
        toks.insert(toks.begin() + left, call.begin(), call.end());
    }
}

// The table a join starts from is read by its key or whole (NOT INDEXED):
// every join the program writes starts from the instruments, which hold no
// index of the program's own, and reads them in key order. An index a tool
// added would let the tool's statistics choose how they are read (a skip
// scan through half the register, say) and the order of the rows with it.
void readFirstTableOfJoinsWhole(std::vector<Token>& toks) {
    const int n = static_cast<int>(toks.size());
    for (int i = 0; i < n; ++i) {
        if (!isWord(toks[i], "FROM")) continue;
        int j = nextSolid(toks, i);
        int opened = 0;  // parentheses the joins nest in, opened before the table
        while (j >= 0 && toks[j].kind == Tok::Punct && toks[j].text == u"(") {
            ++opened;
            j = nextSolid(toks, j);
        }
        if (j < 0 || (toks[j].kind != Tok::Word && toks[j].kind != Tok::Name) || isWord(toks[j], "SELECT")) continue;
        int table = j;  // the table, or its alias: NOT INDEXED comes after it
        j = nextSolid(toks, j);
        if (j >= 0 && toks[j].kind == Tok::Punct && toks[j].text == u".") continue;  // a schema's table: left alone
        if (j >= 0 && isWord(toks[j], "AS")) j = nextSolid(toks, j);
        static const char* const joins[] = {"JOIN", "INNER", "LEFT", "RIGHT", "CROSS", "NATURAL", "FULL", "OUTER"};
        const auto startsJoin = [&](int k) {
            for (const char* w : joins)
                if (k >= 0 && isWord(toks[k], w)) return true;
            return false;
        };
        if (j >= 0 && (toks[j].kind == Tok::Word || toks[j].kind == Tok::Name) && !startsJoin(j) &&
            !isWord(toks[j], "INDEXED") && !isWord(toks[j], "NOT") && !isWord(toks[j], "WHERE")) {
            table = j;  // an alias
            j = nextSolid(toks, j);
        }
        if (j >= 0 && (isWord(toks[j], "INDEXED") || isWord(toks[j], "NOT"))) continue;  // says so itself
        while (opened-- > 0 && j >= 0 && toks[j].kind == Tok::Punct && toks[j].text == u")") j = nextSolid(toks, j);
        if (startsJoin(j)) toks[table].text += QStringLiteral(" NOT INDEXED");
    }
}

}  // namespace

Translated translate(const QString& jetSql) {
    std::vector<Token> toks = tokenize(jetSql);
    rewriteConcatenation(toks);
    readFirstTableOfJoinsWhole(toks);
    const int n = static_cast<int>(toks.size());
    std::vector<bool> drop(n, false);
    Translated result;
    QString limit;

    const int first = toks.empty() ? -1 : (toks[0].kind == Tok::Space ? nextSolid(toks, 0) : 0);
    const bool isSelect = first >= 0 && isWord(toks[first], "SELECT");
    int depth = 0;
    bool seenFrom = false;

    for (int i = 0; i < n; ++i) {
        Token& t = toks[i];
        if (t.kind == Tok::Punct) {
            if (t.text == u"(") ++depth;
            else if (t.text == u")") --depth;
            // Jet divides as real numbers even between whole ones.
            else if (t.text == u"/") t.text = QStringLiteral("*1.0/");
            else if (t.text == u"\\") t.text = QStringLiteral("/");
            continue;
        }
        if (t.kind != Tok::Word) continue;
        if (isWord(t, "TRUE")) {
            t.text = QStringLiteral("-1");
        } else if (isWord(t, "FALSE")) {
            t.text = QStringLiteral("0");
        } else if (isWord(t, "MOD")) {
            t.text = QStringLiteral("%");
        } else if (isWord(t, "DISTINCTROW")) {
            t.text = QStringLiteral("DISTINCT");
        } else if (isWord(t, "LEFT") || isWord(t, "RIGHT") || isWord(t, "ISNULL") || isWord(t, "ROUND") ||
                   isWord(t, "FORMAT") || isWord(t, "IIF")) {
            // LEFT(text, n) and IsNull(x) are functions in Jet and keywords in
            // SQLite; Round, Format and IIf are SQLite functions of another
            // meaning, which an index a tool makes may hold.
            const int j = nextSolid(toks, i);
            if (j >= 0 && toks[j].kind == Tok::Punct && toks[j].text == u"(")
                t.text = QStringLiteral("jet_") + t.text.toLower();
        } else if (isWord(t, "INNER")) {
            // Every INNER JOIN the program writes starts from the instruments
            // and reaches each lookup list by its key.
            // SQLite keeps the written order of a CROSS JOIN, so no
            // statistics a tool gathered can make it loop over the product
            // of the small lists first and probe the big table for each
            // combination; the rows are the same.
            const int j = nextSolid(toks, i);
            if (j >= 0 && isWord(toks[j], "JOIN")) t.text = t.text.front().isUpper() ? QStringLiteral("CROSS")
                                                                                      : QStringLiteral("cross");
        } else if (isWord(t, "LIKE")) {
            // Jet's LIKE (its wildcards, the program's equality of letters) is
            // SQLite's MATCH operator, which calls the program's match(): the
            // same place in the grammar (NOT, ESCAPE), and SQLite's own like()
            // keeps its meaning for any index that holds it.
            t.text = QStringLiteral("MATCH");
        } else if (isWord(t, "DELETE") && i == first) {
            // DELETE * FROM t, DELETE t.* FROM t: SQLite names no columns.
            int j = nextSolid(toks, i);
            while (j >= 0 && !isWord(toks[j], "FROM")) {
                drop[j] = true;
                j = nextSolid(toks, j);
            }
        } else if (isWord(t, "TOP") && isSelect && depth == 0 && !seenFrom) {
            const int j = nextSolid(toks, i);
            if (j >= 0 && toks[j].kind == Tok::Number) {
                const int k = nextSolid(toks, j);
                if (k >= 0 && isWord(toks[k], "PERCENT"))
                    throw Error(QStringLiteral("TOP n PERCENT is not supported."));
                limit = toks[j].text;
                drop[i] = drop[j] = true;
            }
        } else if (isWord(t, "FROM") && depth == 0) {
            seenFrom = true;
        } else if (isWord(t, "INTO") && isSelect && depth == 0 && !seenFrom) {
            const int j = nextSolid(toks, i);
            if (j < 0 || (toks[j].kind != Tok::Word && toks[j].kind != Tok::Name))
                throw Error(QStringLiteral("Syntax error in SELECT INTO statement."));
            result.intoTable = unbracket(toks[j].text);
            drop[i] = drop[j] = true;
        }
    }
    // A dropped word takes the blank after it along.
    for (int i = 0; i + 1 < n; ++i)
        if (drop[i] && toks[i].kind != Tok::Space && toks[i + 1].kind == Tok::Space) drop[i + 1] = true;

    QString out;
    out.reserve(jetSql.size() + 16);
    for (int i = 0; i < n; ++i)
        if (!drop[i]) out += toks[i].text;
    if (!limit.isEmpty()) {
        // LIMIT goes before the final ";" and blanks.
        int end = out.size();
        while (end > 0 && (out[end - 1].isSpace() || out[end - 1] == u';')) --end;
        out.insert(end, QStringLiteral(" LIMIT ") + limit);
    }
    result.sql = out;
    return result;
}

QString translateJet(const QString& jetSql) {
    const Translated t = translate(jetSql);
    if (t.intoTable.isEmpty()) return t.sql;
    return QStringLiteral("CREATE TABLE %1 AS %2").arg(bracket(t.intoTable), t.sql);
}

// ---- Lookup lists read by their key ---------------------------------------------
//
// A statement that joins lookup lists onto the instruments by each list's
// key is planned by SQLite from the statistics a tool may have gathered. A
// tool's sqlite_stat1 counting a list at a row or a few (it held them, the
// day the tool ran) lets SQLite read that whole list again for every
// instrument: the register of 100 000 instruments then takes seconds where
// it takes a fraction of one. A list's value read by a subquery on its key
// alone is always read by that key, whatever the statistics say, and gives
// the same value, the same name, declared type and origin of the column to
// whoever reads the statement's columns, and (for an inner join) the same
// rows when the instrument's key must find a row of the list. A subquery
// costs more than the join's look-up, so only the lists whose statistics
// count fewer rows than they hold now are read so, and of those (for an
// outer join) only the ones that hold more than a few rows: a list of a few
// rows read whole for each instrument costs no more than the subquery. A
// list counted right, however short, is read whole for each instrument only
// when that costs no more than its key.
//
// Only what is sure to mean the same is turned: one base table in FROM,
// lookup lists joined by "base.column = list.key" where key is the list's
// INTEGER PRIMARY KEY, each list's columns named whole as a result column
// or as an ORDER BY term with its own COLLATE, nothing else of the list
// named anywhere; one SELECT (no compound), no GROUP BY, HAVING or
// DISTINCT. Anything else keeps its join. The turned statement is prepared
// beside the given one and used only when both name the same columns with
// the same declared types.

namespace {

// A name as SQLite matches names: without regard to the case of ASCII letters only.
QString asciiFolded(const QString& name) {
    QString out = name;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return out;
}


// A lookup list as a rowid table keyed by an INTEGER PRIMARY KEY: the key
// and every column as declared (by their case-folded names); or, where
// `rowid` is false, a table keyed by a PRIMARY KEY of that one column
// declared INTEGER, compared as bytes (a tool's list rebuilt WITHOUT ROWID):
// a one-table subquery on that key is read through the key's own index.
struct KeyedList {
    QString key;
    QHash<QString, QString> columns;
    bool rowid = true;
};

std::optional<KeyedList> keyedList(sqlite3* db, const QString& table) {
    const QByteArray name = table.toUtf8();
    {
        OwnedStatement isTable(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
        if (!isTable.st) return std::nullopt;
        sqlite3_bind_text(isTable.st, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
        if (sqlite3_step(isTable.st) != SQLITE_ROW) return std::nullopt;
    }
    // A WITHOUT ROWID table, or a key that is not the rowid, has an index of
    // its own for its key: its one column, compared as bytes.
    QString indexKey;
    bool rowid = true;
    {
        OwnedStatement keyIndex(db,
                                "SELECT x.name, x.coll FROM pragma_index_list(?1) AS l, pragma_index_xinfo(l.name) AS x "
                                "WHERE l.origin = 'pk' AND x.key = 1");
        if (!keyIndex.st) return std::nullopt;
        sqlite3_bind_text(keyIndex.st, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
        while (sqlite3_step(keyIndex.st) == SQLITE_ROW) {
            const char* column = reinterpret_cast<const char*>(sqlite3_column_text(keyIndex.st, 0));
            const char* collation = reinterpret_cast<const char*>(sqlite3_column_text(keyIndex.st, 1));
            if (!rowid || !column || !collation || sqlite3_stricmp(collation, "BINARY") != 0) return std::nullopt;
            rowid = false;
            indexKey = QString::fromUtf8(column);
        }
    }
    OwnedStatement info(db, "SELECT name, upper(type), pk FROM pragma_table_info(?1)");
    if (!info.st) return std::nullopt;
    sqlite3_bind_text(info.st, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
    KeyedList list;
    int keys = 0;
    while (sqlite3_step(info.st) == SQLITE_ROW) {
        const QString column = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.st, 0)));
        list.columns.insert(asciiFolded(column), column);
        if (sqlite3_column_int(info.st, 2) > 0) {
            ++keys;
            if (QLatin1String(reinterpret_cast<const char*>(sqlite3_column_text(info.st, 1))) != QLatin1String("INTEGER"))
                return std::nullopt;
            list.key = column;
        }
    }
    if (keys != 1 || (!rowid && indexKey != list.key)) return std::nullopt;
    list.rowid = rowid;
    return list;
}

// Whether column `column` of `table` compares as bytes (its own collation
// BINARY), as the index of a list's key does.
bool comparedAsBytes(sqlite3* db, const QString& table, const QString& column) {
    const char* collation = nullptr;
    return sqlite3_table_column_metadata(db, "main", table.toUtf8().constData(), column.toUtf8().constData(), nullptr,
                                         &collation, nullptr, nullptr, nullptr) == SQLITE_OK &&
           collation && sqlite3_stricmp(collation, "BINARY") == 0;
}

// The columns a prepared statement gives: name and declared type of each.
std::optional<QStringList> resultColumns(sqlite3* db, const QString& sql) {
    const QByteArray text = sql.toUtf8();
    OwnedStatement q(db, text.constData());
    if (!q.st) return std::nullopt;
    QStringList out;
    for (int i = 0; i < sqlite3_column_count(q.st); ++i) {
        const char* name = sqlite3_column_name(q.st, i);
        const char* decl = sqlite3_column_decltype(q.st, i);
        out << QString::fromUtf8(name ? name : "") + u'\x1f' + QString::fromUtf8(decl ? decl : "\x1e");
    }
    return out;
}

// `rewritten` where SQLite gives the same columns (names and declared
// types) from it as from `sql`; else `sql`.
QString sameColumnsOr(sqlite3* db, const QString& rewritten, const QString& sql) {
    const auto before = resultColumns(db, sql);
    const auto after = resultColumns(db, rewritten);
    return before && after && *before == *after ? rewritten : sql;
}

// Whether `table` holds more rows than SQLite reads whole as fast as it
// reads a subquery on its key (a handful), counting no further. An outer
// join of such a short list is kept; an inner join is turned all the same,
// into a look-up of the key that costs no more than the join's own.
bool longerThanAFew(sqlite3* db, const QString& table) {
    constexpr int kFew = 4;
    const QByteArray sql = QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 LIMIT %2)").arg(bracket(table)).arg(kFew + 1).toUtf8();
    OwnedStatement count(db, sql.constData());
    return count.st && sqlite3_step(count.st) == SQLITE_ROW && sqlite3_column_int(count.st, 0) > kFew;
}

// A table SQLite's statistics count at this many rows or more is taken as
// counted well enough: SQLite reads no table it believes that long whole for
// each row of another where it can read it by its key, nor estimates a
// filter of it at under one row.
constexpr qint64 kCountedEnough = 1000;

// What the file's statistics (sqlite_stat1, a tool's) count of the tables a
// statement names, and whether a table holds more rows than that. SQLite
// takes a table's count from the leading number of each of its sqlite_stat1
// rows (the table's own, an index's, one naming an index the file no longer
// holds; the last one read wins), and an index's count steers the plans
// through that index: the lowest of them is taken here. A table is counted
// (up to one row past its statistics, once, when first asked) only where
// they count it under kCountedEnough; one that cannot be counted is taken
// as counted short: what is done for such a table gives the same rows, only
// at another cost.
class StatisticsCounts {
public:
    StatisticsCounts(sqlite3* db, const QString& sql) : db_(db) {
        {
            OwnedStatement has(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_stat1'");
            if (!has.st || sqlite3_step(has.st) != SQLITE_ROW) return;
        }
        OwnedStatement stats(db,
                             "SELECT m.name, s.stat FROM sqlite_stat1 AS s JOIN sqlite_master AS m "
                             "ON m.type = 'table' AND m.name = s.tbl COLLATE NOCASE WHERE s.stat IS NOT NULL");
        if (!stats.st) return;
        while (sqlite3_step(stats.st) == SQLITE_ROW) {
            const char* table = reinterpret_cast<const char*>(sqlite3_column_text(stats.st, 0));
            const char* stat = reinterpret_cast<const char*>(sqlite3_column_text(stats.st, 1));
            if (!table || !stat) continue;
            const QString name = QString::fromUtf8(table);
            if (!sql.contains(name, Qt::CaseInsensitive)) continue;
            // SQLite reads the leading digits as the count of rows.
            qint64 rows = 0;
            for (const char* c = stat; *c >= '0' && *c <= '9' && rows < kCountedEnough; ++c) rows = rows * 10 + (*c - '0');
            Count& count = counts_[asciiFolded(name)];
            if (count.name.isEmpty() || rows < count.rows) count.rows = rows;
            count.name = name;
        }
    }
    bool empty() const { return counts_.isEmpty(); }
    // Whether the statistics count `table` (a case-folded name) at fewer
    // than kCountedEnough rows.
    bool countedFew(const QString& table) const {
        const auto it = counts_.constFind(table);
        return it != counts_.cend() && it->rows < kCountedEnough;
    }
    // Whether they count it at one row or none.
    bool countedOne(const QString& table) const {
        const auto it = counts_.constFind(table);
        return it != counts_.cend() && it->rows <= 1;
    }
    // Whether they count it at fewer rows than it holds.
    bool countedShort(const QString& table) const {
        const auto it = counts_.find(table);
        if (it == counts_.end() || it->rows >= kCountedEnough) return false;
        if (!it->held) {
            it->held = true;
            it->more = true;
            if (!it->name.contains(u'[') && !it->name.contains(u']')) {
                const QByteArray count = QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM main.%1 LIMIT %2)")
                                             .arg(bracket(it->name))
                                             .arg(it->rows + 1)
                                             .toUtf8();
                OwnedStatement counted(db_, count.constData());
                if (counted.st && sqlite3_step(counted.st) == SQLITE_ROW) it->more = sqlite3_column_int64(counted.st, 0) > it->rows;
            }
        }
        return it->more;
    }

private:
    struct Count {
        QString name;  // as the file's schema writes it
        qint64 rows = 0;
        bool held = false;  // counted
        bool more = false;  // holds more rows than that
    };
    sqlite3* db_;
    mutable QHash<QString, Count> counts_;
};

// The statement's tokens; false for text the tokenizer refuses.
bool tokenized(const QString& sql, std::vector<Token>& toks) {
    try {
        toks = tokenize(sql);
        return true;
    } catch (const Error&) {
        return false;
    }
}

bool isNameToken(const Token& t) { return t.kind == Tok::Word || t.kind == Tok::Name; }
bool isPunct(const Token& t, char16_t c) { return t.kind == Tok::Punct && t.text.size() == 1 && t.text[0] == c; }
QString folded(const Token& t) { return asciiFolded(unbracket(t.text)); }

// A statement's tokens and, for each that is not a blank (a solid
// position), its place among them and the depth of parentheses it stands at.
struct SolidTokens {
    std::vector<Token> toks;
    std::vector<int> at;
    std::vector<int> depthOf;

    // False for text the tokenizer refuses.
    bool read(const QString& sql) {
        if (!tokenized(sql, toks)) return false;
        int depth = 0;
        for (int i = 0; i < static_cast<int>(toks.size()); ++i) {
            if (toks[i].kind == Tok::Space) continue;
            if (isPunct(toks[i], u')')) --depth;
            at.push_back(i);
            depthOf.push_back(depth);
            if (isPunct(toks[i], u'(')) ++depth;
        }
        return true;
    }
    int size() const { return static_cast<int>(at.size()); }
    const Token& operator[](int p) const { return toks[static_cast<size_t>(at[static_cast<size_t>(p)])]; }
    bool word(int p, const char* w) const { return p >= 0 && p < size() && isWord((*this)[p], w); }
    bool startsJoin(int p) const {
        return word(p, "LEFT") || word(p, "CROSS") || word(p, "INNER") || word(p, "JOIN") || word(p, "RIGHT") ||
               word(p, "FULL") || word(p, "NATURAL");
    }
    // The text of solid positions a..b as written.
    QString span(int a, int b) const {
        QString out;
        for (int i = at[static_cast<size_t>(a)]; i <= at[static_cast<size_t>(b)]; ++i) out += toks[static_cast<size_t>(i)].text;
        return out;
    }
    // Whether the statement is one SELECT: no WITH before it, no UNION,
    // INTERSECT or EXCEPT, no other SELECT or VALUES at the outer level. A
    // clause at the outer level then belongs to the SELECT whose FROM it
    // follows.
    bool oneSelect() const {
        if (!word(0, "SELECT")) return false;
        for (int p = 1; p < size(); ++p)
            if (depthOf[static_cast<size_t>(p)] == 0 &&
                (word(p, "SELECT") || word(p, "UNION") || word(p, "INTERSECT") || word(p, "EXCEPT") || word(p, "VALUES")))
                return false;
        return true;
    }
    // The first FROM at the outer level; -1 when there is none.
    int outerFrom() const {
        for (int p = 0; p < size(); ++p)
            if (depthOf[static_cast<size_t>(p)] == 0 && word(p, "FROM")) return p;
        return -1;
    }
};

// The table a FROM clause (at solid position `from`, ending before `end`)
// starts from: "FROM [(...] name [[AS] alias] [NOT INDEXED]", by solid
// positions. `alias` is the name's own place when it has none, `notIndexed`
// -1 when it has none, `next` the first place after them all.
struct BaseTable {
    int name = -1;
    int alias = -1;
    int notIndexed = -1;
    int next = -1;
};
std::optional<BaseTable> baseTable(const SolidTokens& s, int from, int end) {
    int p = from + 1;
    while (p < end && isPunct(s[p], u'(')) ++p;
    if (p >= end || !isNameToken(s[p]) || s.word(p, "SELECT") || (p + 1 < end && isPunct(s[p + 1], u'.')))
        return std::nullopt;
    BaseTable b;
    b.name = b.alias = p++;
    if (s.word(p, "AS")) ++p;
    if (p < end && isNameToken(s[p]) && !s.startsJoin(p) && !s.word(p, "NOT") && !s.word(p, "INDEXED") &&
        !s.word(p, "WHERE") && !s.word(p, "ORDER") && !s.word(p, "GROUP") && !s.word(p, "LIMIT"))
        b.alias = p++;
    if (s.word(p, "NOT") && s.word(p + 1, "INDEXED")) {
        b.notIndexed = p;
        p += 2;
    }
    b.next = p;
    return b;
}

struct LookupJoin {
    int first = 0, last = 0;           // solid positions of "LEFT JOIN ..." through the ON condition's end
    int tableAt = 0, aliasAt = -1;     // solid positions of the list's name and its alias
    int onFirst = 0, onLast = 0;       // the ON condition
    bool inner = false;
    bool turned = false;
    bool keyFirst = false;             // the list's key is the condition's left side
    QString alias;                     // case-folded
    KeyedList list;
};

}  // namespace

namespace {

// The table a statement of one SELECT starts its joins from, where the
// translation reads it NOT INDEXED and the statistics count it short.
std::optional<BaseTable> baseReadWholeCountedShort(const SolidTokens& s, const StatisticsCounts& counts) {
    if (!s.oneSelect()) return std::nullopt;
    const int from = s.outerFrom();
    const auto b = from < 0 ? std::nullopt : baseTable(s, from, s.size());
    if (!b || b->notIndexed < 0 || !counts.countedShort(folded(s[b->name]))) return std::nullopt;
    return b;
}

// A statement whose WHERE is the one "=" of the key of the table its joins
// start from, a whole number, read by that key. Statistics that count the
// table at a row or a few make SQLite read the whole table for the one row:
// the translation reads it NOT INDEXED, which takes away SQLite's shortcut
// for a rowid's "="; and with any join left SQLite weighs that shortcut
// against a scan it counts at a few rows, and takes the scan. So NOT INDEXED is left out
// here, and `keyTerm` gets "key = number" for oneRowFirst. No index can read
// one row otherwise, so the row found is the same.
QString keyReadByKey(sqlite3* db, const QString& sql, const StatisticsCounts& counts, QString& keyTerm) {
    SolidTokens s;
    if (!s.read(sql)) return sql;
    const int n = s.size();
    const auto b = baseReadWholeCountedShort(s, counts);
    if (!b) return sql;
    // The statement's WHERE (its one at the outer level), then "name.key =
    // number" up to the end.
    int where = -1;
    for (int q = b->next; q < n && where < 0; ++q)
        if (s.depthOf[static_cast<size_t>(q)] == 0 && s.word(q, "WHERE")) where = q;
    const int p = where + 1;
    if (where < 0 || p + 4 >= n || !isNameToken(s[p]) || !isPunct(s[p + 1], u'.') || !isNameToken(s[p + 2]) ||
        !isPunct(s[p + 3], u'=') || s[p + 4].kind != Tok::Number)
        return sql;
    if (folded(s[p]) != folded(s[b->alias]) && folded(s[p]) != folded(s[b->name])) return sql;
    if (p + 5 < n && !(s.word(p + 5, "ORDER") || isPunct(s[p + 5], u';'))) return sql;
    for (const QChar c : s[p + 4].text)
        if (!c.isDigit()) return sql;
    const auto list = keyedList(db, unbracket(s[b->name].text));
    if (!list || !list->rowid || asciiFolded(list->key) != folded(s[p + 2])) return sql;
    const int notAt = s.at[static_cast<size_t>(b->notIndexed)];
    const int dropFrom = notAt - (s.toks[static_cast<size_t>(notAt - 1)].kind == Tok::Space ? 1 : 0);
    const int dropTo = s.at[static_cast<size_t>(b->notIndexed + 1)];
    QString out;
    for (int i = 0; i < static_cast<int>(s.toks.size()); ++i)
        if (i < dropFrom || i > dropTo) out += s.toks[static_cast<size_t>(i)].text;
    keyTerm = bracket(list->key) + QStringLiteral(" = ") + s[p + 4].text;
    return out;
}

// The table the statement's joins start from named as its one row read by
// `keyTerm` (keyReadByKey's), so that SQLite reads that row by its key
// whatever joins are left; a LIMIT keeps SQLite from folding it back into
// the joins. The statement as it is where SQLite would not give the same
// columns from that.
QString oneRowFirst(sqlite3* db, const QString& sql, const QString& keyTerm) {
    SolidTokens s;
    if (keyTerm.isEmpty() || !s.read(sql) || !s.oneSelect()) return sql;
    const int from = s.outerFrom();
    const auto b = from < 0 ? std::nullopt : baseTable(s, from, s.size());
    if (!b) return sql;
    const int first = s.at[static_cast<size_t>(b->name)];
    const int last = s.at[static_cast<size_t>(b->next - 1)];
    QString out;
    for (int i = 0; i < static_cast<int>(s.toks.size()); ++i) {
        if (i == first)
            out += QStringLiteral("(SELECT * FROM %1 WHERE %2 LIMIT 1) AS %3").arg(s[b->name].text, keyTerm, s[b->alias].text);
        else if (i < first || i > last)
            out += s.toks[static_cast<size_t>(i)].text;
    }
    return sameColumnsOr(db, out, sql);
}

// Each join of a list counted at one row or none, holding more, turned into
// a reading by the list's key (see readLookupsByKey).
QString listsReadByKey(sqlite3* db, const QString& sql, const StatisticsCounts& counts) {
    SolidTokens s;
    if (!s.read(sql)) return sql;
    const std::vector<Token>& toks = s.toks;
    const std::vector<int>& at = s.at;
    const std::vector<int>& depthOf = s.depthOf;
    const int n = s.size();
    if (n == 0 || !s.oneSelect() || s.word(1, "DISTINCT")) return sql;

    // The clauses at the outer level.
    int from = -1, where = -1, order = -1, end = n;
    for (int p = 1; p < n; ++p) {
        if (depthOf[p] != 0) continue;
        if (s.word(p, "SELECT") || s.word(p, "GROUP") || s.word(p, "HAVING") || s.word(p, "UNION") ||
            s.word(p, "INTERSECT") || s.word(p, "EXCEPT") || s.word(p, "WINDOW") || s.word(p, "INTO") ||
            s.word(p, "VALUES"))
            return sql;
        if (s.word(p, "FROM") && from < 0) from = p;
        else if (s.word(p, "WHERE") && from >= 0 && where < 0 && order < 0) where = p;
        else if (s.word(p, "ORDER") && s.word(p + 1, "BY") && from >= 0) order = p;
        else if ((s.word(p, "LIMIT") || isPunct(s[p], u';')) && from >= 0 && end == n) end = p;
    }
    if (from < 0) return sql;
    const int fromEnd = where >= 0 ? where : (order >= 0 ? order : end);  // one past the FROM clause
    if (end < n)
        for (int p = end; p < n; ++p)
            if (isPunct(s[p], u';') && p + 1 < n && !s.word(p + 1, "LIMIT")) return sql;

    // FROM: ( ... base [AS alias] [NOT INDEXED] then joins, each maybe closed by ")".
    const auto b = baseTable(s, from, fromEnd);
    if (!b) return sql;
    const QString base = folded(s[b->alias]);
    QSet<QString> baseColumns;
    {
        OwnedStatement info(db, "SELECT name FROM pragma_table_info(?1)");
        if (!info.st) return sql;
        const QByteArray name = unbracket(s[b->name].text).toUtf8();
        sqlite3_bind_text(info.st, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
        while (sqlite3_step(info.st) == SQLITE_ROW)
            baseColumns.insert(asciiFolded(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.st, 0)))));
        if (baseColumns.isEmpty()) return sql;
    }
    int p = b->next;

    std::vector<LookupJoin> joins;
    QSet<QString> aliases{base};
    while (p < fromEnd) {
        while (p < fromEnd && isPunct(s[p], u')')) ++p;
        if (p >= fromEnd) break;
        LookupJoin j;
        j.first = p;
        if (s.word(p, "LEFT")) {
            ++p;
            if (s.word(p, "OUTER")) ++p;
        } else if (s.word(p, "CROSS") || s.word(p, "INNER")) {
            j.inner = true;
            ++p;
        } else if (s.word(p, "JOIN")) {
            j.inner = true;
        } else {
            return sql;
        }
        if (!s.word(p, "JOIN")) return sql;
        ++p;
        if (p >= fromEnd || !isNameToken(s[p]) || (p + 1 < n && isPunct(s[p + 1], u'.'))) return sql;
        j.tableAt = p++;
        if (s.word(p, "AS")) ++p;
        if (p < fromEnd && isNameToken(s[p]) && !s.word(p, "ON")) j.aliasAt = p++;
        j.alias = folded(s[j.aliasAt >= 0 ? j.aliasAt : j.tableAt]);
        if (aliases.contains(j.alias)) return sql;
        aliases.insert(j.alias);
        if (!s.word(p, "ON")) return sql;
        j.onFirst = ++p;
        if (p >= fromEnd) return sql;
        // The condition runs to a ")" closing what was open before it, the
        // next join, or the clause's end.
        const int level = depthOf[j.onFirst];
        while (p < fromEnd && !(isPunct(s[p], u')') && depthOf[p] < level) && !(depthOf[p] == level && s.startsJoin(p)))
            ++p;
        j.onLast = j.last = p - 1;
        if (j.onLast < j.onFirst) return sql;
        // Exactly "a.x = b.y": the base's column and the list's key.
        if (j.onLast - j.onFirst == 6 && isNameToken(s[j.onFirst]) && isPunct(s[j.onFirst + 1], u'.') &&
            isNameToken(s[j.onFirst + 2]) && isPunct(s[j.onFirst + 3], u'=') && isNameToken(s[j.onFirst + 4]) &&
            isPunct(s[j.onFirst + 5], u'.') && isNameToken(s[j.onFirst + 6])) {
            const QString q1 = folded(s[j.onFirst]), c1 = folded(s[j.onFirst + 2]);
            const QString q2 = folded(s[j.onFirst + 4]), c2 = folded(s[j.onFirst + 6]);
            const bool shaped = (q1 == base && q2 == j.alias) || (q2 == base && q1 == j.alias);
            const QString key = q1 == j.alias ? c1 : c2;
            const QString outer = q1 == j.alias ? c2 : c1;
            if (shaped && j.alias != base && baseColumns.contains(outer) && counts.countedOne(folded(s[j.tableAt])) &&
                counts.countedShort(folded(s[j.tableAt]))) {
                if (auto list = keyedList(db, unbracket(s[j.tableAt].text));
                    list && asciiFolded(list->key) == key &&
                    (list->rowid || comparedAsBytes(db, unbracket(s[b->name].text), outer)) &&
                    (j.inner || longerThanAFew(db, unbracket(s[j.tableAt].text)))) {
                    j.list = *list;
                    j.turned = true;
                    j.keyFirst = q1 == j.alias;
                }
            }
        }
        joins.push_back(j);
    }
    if (std::none_of(joins.begin(), joins.end(), [](const LookupJoin& j) { return j.turned; })) return sql;

    // Where each list is named: whole result columns and ORDER BY terms with
    // their own COLLATE only.
    const auto inOwnJoin = [&](int q) {
        for (const LookupJoin& j : joins)
            if (q >= j.tableAt && q <= j.last) return true;
        return false;
    };
    std::vector<int> replaced(static_cast<size_t>(n), -1);  // solid position -> join index, at the alias
    QSet<QString> resultNames;                              // result columns of the lists, by their AS names
    std::vector<QSet<QString>> namesOf(joins.size());
    for (int q = 0; q < n; ++q) {
        if (!isNameToken(s[q]) || (q > 0 && isPunct(s[q - 1], u'.'))) continue;
        const bool qualified = q + 1 < n && isPunct(s[q + 1], u'.');
        for (size_t k = 0; k < joins.size(); ++k) {
            LookupJoin& j = joins[k];
            if (!j.turned) continue;
            if (qualified && folded(s[q]) == j.alias) {
                if (q >= j.onFirst && q <= j.onLast) continue;
                const bool column = q + 2 < n && isNameToken(s[q + 2]) && j.list.columns.contains(folded(s[q + 2])) &&
                                    !(q + 3 < n && (isPunct(s[q + 3], u'.') || isPunct(s[q + 3], u'(')));
                const int after = q + 3;
                bool whole = false;
                if (column && q < from && depthOf[q] == 0 && (q == 1 || isPunct(s[q - 1], u','))) {
                    whole = after == from || isPunct(s[after], u',') || s.word(after, "AS");
                    if (whole && s.word(after, "AS") && after + 1 < from) namesOf[k].insert(folded(s[after + 1]));
                } else if (column && order >= 0 && q > order + 1 && depthOf[q] == 0 &&
                           (s.word(q - 1, "BY") || isPunct(s[q - 1], u','))) {
                    whole = s.word(after, "COLLATE");
                }
                if (whole) replaced[static_cast<size_t>(q)] = static_cast<int>(k);
                else j.turned = false;
            } else if (!qualified && !s.word(q - 1, "AS") && !(q + 1 < n && isPunct(s[q + 1], u'(')) && !inOwnJoin(q) &&
                       j.list.columns.contains(folded(s[q])) && !baseColumns.contains(folded(s[q]))) {
                j.turned = false;  // a bare name that may be the list's column
            }
        }
    }
    // A result column of a list named again (ORDER BY its name) would lose
    // the column's comparison; so would one named by its place.
    for (size_t k = 0; k < joins.size(); ++k) {
        if (!joins[k].turned) continue;
        for (int q = from; q < n; ++q)
            if (isNameToken(s[q]) && !isPunct(s[q - 1], u'.') && namesOf[k].contains(folded(s[q])) && !inOwnJoin(q))
                joins[k].turned = false;
    }
    if (order >= 0)
        for (int q = order + 2; q < end; ++q)
            if (depthOf[q] == 0 && s[q].kind == Tok::Number && (s.word(q - 1, "BY") || isPunct(s[q - 1], u',')))
                return sql;
    if (std::none_of(joins.begin(), joins.end(), [](const LookupJoin& j) { return j.turned; })) return sql;

    const auto listFrom = [&](const LookupJoin& j) {
        return s[j.tableAt].text + (j.aliasAt >= 0 ? QStringLiteral(" AS ") + s[j.aliasAt].text : QString()) +
               QStringLiteral(" WHERE ") + s.span(j.onFirst, j.onLast);
    };
    // An inner join keeps the instruments whose key finds a row of the list:
    // the key looked up in the list, which SQLite reads by its rowid.
    QStringList required;
    for (const LookupJoin& j : joins) {
        if (!j.turned || !j.inner) continue;
        const int key = j.keyFirst ? j.onFirst : j.onFirst + 4;
        const int outer = j.keyFirst ? j.onFirst + 4 : j.onFirst;
        required << s.span(outer, outer + 2) + QStringLiteral(" IN (SELECT ") + s.span(key, key + 2) +
                        QStringLiteral(" FROM ") + s[j.tableAt].text +
                        (j.aliasAt >= 0 ? QStringLiteral(" AS ") + s[j.aliasAt].text : QString()) + u')';
    }

    // The inner joins' condition goes into WHERE: after the clause's own
    // (SQLite tests them in that order, and the clause's own is the cheaper
    // and narrower), which is put between parentheses, or as the clause.
    const int whereEnd = order >= 0 ? order : end;
    const auto insertionBefore = [&](int q) {
        if (required.isEmpty()) return QString();
        if (where < 0 && q == fromEnd) return QStringLiteral(" WHERE ") + required.join(QStringLiteral(" AND "));
        if (where >= 0 && q == whereEnd) return QStringLiteral(") AND ") + required.join(QStringLiteral(" AND "));
        return QString();
    };
    QString out;
    out.reserve(sql.size() * 2);
    int skipTo = -1;  // token index through which the text is dropped
    for (int q = 0; q < n; ++q) {
        const int i = at[q];
        out += insertionBefore(q);
        if (i <= skipTo) continue;
        const LookupJoin* dropped = nullptr;
        for (const LookupJoin& j : joins)
            if (j.turned && q == j.first) dropped = &j;
        if (dropped) {
            skipTo = at[dropped->last];
            continue;
        }
        for (int b = q == 0 ? 0 : at[q - 1] + 1; b < i; ++b) out += toks[b].text;
        if (replaced[static_cast<size_t>(q)] >= 0) {
            const LookupJoin& j = joins[static_cast<size_t>(replaced[static_cast<size_t>(q)])];
            out += QStringLiteral("(SELECT ") + s.span(q, q + 2) + QStringLiteral(" FROM ") + listFrom(j) + u')';
            if (q < from && (q + 3 == from || isPunct(s[q + 3], u',')))
                out += QStringLiteral(" AS ") + bracket(j.list.columns.value(folded(s[q + 2])));
            skipTo = at[q + 2];
            continue;
        }
        out += toks[i].text;
        if (q == where && !required.isEmpty()) out += QStringLiteral(" (");
    }
    out += insertionBefore(n);
    for (int b = n == 0 ? 0 : at[n - 1] + 1; b < static_cast<int>(toks.size()); ++b) out += toks[b].text;

    // Used only when SQLite reads the same columns from it.
    return sameColumnsOr(db, out, sql);
}

// The condition of each join of a list the statistics count at a few rows,
// where it is one "a.x = b.y" between the list and another table, told to
// SQLite as true of every row: "likelihood(a.x = b.y, 1.0)", which gives its
// first argument as it is. SQLite guesses that such a condition leaves a
// list of a few rows at under one row, so that reading the list whole for
// each instrument seems to narrow every join after it, and takes that read
// over the key's. Told the truth (every instrument finds its list row by
// the key), it reads the list by the key, as on a file without statistics,
// wherever the list is counted at two rows or more; a list counted at one
// row or none is read whole all the same (listsReadByKey turns those it
// can). The same rows, in the same order: only the plan is changed.
QString joinsOfListsCountedFew(const QString& sql, const StatisticsCounts& counts) {
    SolidTokens s;
    if (!s.read(sql)) return sql;
    const int n = s.size();
    // The solid positions a condition's "likelihood(" goes before and its
    // ", 1.0)" after.
    std::vector<std::pair<int, int>> wrapped;
    for (int q = 0; q < n; ++q) {
        if (!s.word(q, "JOIN")) continue;
        // JOIN table [[AS] alias] [NOT INDEXED | INDEXED BY index] ON
        int p = q + 1;
        if (p >= n || !isNameToken(s[p]) || (p + 1 < n && isPunct(s[p + 1], u'.'))) continue;
        const int table = p++;
        if (s.word(p, "AS")) ++p;
        int alias = table;
        if (p < n && isNameToken(s[p]) && !s.word(p, "ON") && !s.word(p, "NOT") && !s.word(p, "INDEXED") &&
            !s.word(p, "USING") && !s.startsJoin(p))
            alias = p++;
        if (s.word(p, "NOT") && s.word(p + 1, "INDEXED")) p += 2;
        else if (s.word(p, "INDEXED") && s.word(p + 1, "BY")) p += 3;
        if (!s.word(p, "ON") || !counts.countedFew(folded(s[table]))) continue;
        // "a.x = b.y", perhaps between parentheses, and nothing more.
        int first = p + 1;
        const bool inParentheses = first < n && isPunct(s[first], u'(');
        if (inParentheses) ++first;
        const int last = first + 6;
        if (last >= n || !isNameToken(s[first]) || !isPunct(s[first + 1], u'.') || !isNameToken(s[first + 2]) ||
            !isPunct(s[first + 3], u'=') || !isNameToken(s[first + 4]) || !isPunct(s[first + 5], u'.') ||
            !isNameToken(s[last]))
            continue;
        if (inParentheses && !(last + 1 < n && isPunct(s[last + 1], u')'))) continue;
        const int after = last + (inParentheses ? 2 : 1);
        const bool ends = after >= n || isPunct(s[after], u')') || isPunct(s[after], u',') || isPunct(s[after], u';') ||
                          s.startsJoin(after) || s.word(after, "WHERE") || s.word(after, "GROUP") ||
                          s.word(after, "ORDER") || s.word(after, "LIMIT") || s.word(after, "HAVING") ||
                          s.word(after, "WINDOW") || s.word(after, "UNION") || s.word(after, "INTERSECT") ||
                          s.word(after, "EXCEPT");
        const QString list = folded(s[alias]);
        const QString left = folded(s[first]), right = folded(s[first + 4]);
        if (ends && (left == list) != (right == list)) wrapped.emplace_back(first, last);
    }
    if (wrapped.empty()) return sql;
    QString out;
    out.reserve(sql.size() + static_cast<int>(wrapped.size()) * 20);
    size_t w = 0;
    for (int i = 0; i < static_cast<int>(s.toks.size()); ++i) {
        if (w < wrapped.size() && i == s.at[static_cast<size_t>(wrapped[w].first)]) out += QStringLiteral("likelihood(");
        out += s.toks[static_cast<size_t>(i)].text;
        if (w < wrapped.size() && i == s.at[static_cast<size_t>(wrapped[w].second)]) {
            out += QStringLiteral(", 1.0)");
            ++w;
        }
    }
    return out;
}

// A filter SQLite counts once more where the table the joins start from is
// counted at one row and the statement is sorted. SQLite then estimates a
// statement with one filter other than "=" at just under one row, and at
// that estimate chooses its plan as if there were no ORDER BY: it reads the
// rows in the order of the key and sorts them all again, twice the time for
// a year of expiries. "key = key", true of every row, puts the estimate
// clear of that; the rows and their order are the same.
QString orderKeptInTheScan(sqlite3* db, const QString& sql, const StatisticsCounts& counts) {
    SolidTokens s;
    if (!s.read(sql)) return sql;
    const int n = s.size();
    const auto b = baseReadWholeCountedShort(s, counts);
    if (!b) return sql;
    int where = -1, order = -1;
    for (int p = b->next; p < n; ++p) {
        if (s.depthOf[static_cast<size_t>(p)] != 0) continue;
        if (s.word(p, "WHERE") && where < 0 && order < 0) where = p;
        else if (s.word(p, "ORDER") && s.word(p + 1, "BY")) order = p;
        else if (s.word(p, "GROUP") || s.word(p, "UNION") || s.word(p, "INTERSECT") || s.word(p, "EXCEPT") ||
                 s.word(p, "LIMIT") || isPunct(s[p], u';'))
            return sql;
    }
    if (where < 0 || order < where) return sql;
    const auto list = keyedList(db, unbracket(s[b->name].text));
    if (!list || !list->rowid) return sql;
    const QString key = s[b->alias].text + u'.' + bracket(list->key);
    QString out;
    for (int i = 0; i < static_cast<int>(s.toks.size()); ++i) {
        if (i == s.at[static_cast<size_t>(order)]) out += QStringLiteral(") AND ") + key + QStringLiteral(" = ") + key + u' ';
        out += s.toks[static_cast<size_t>(i)].text;
        if (i == s.at[static_cast<size_t>(where)]) out += QStringLiteral(" (");
    }
    return sameColumnsOr(db, out, sql);
}

}  // namespace

QString readLookupsByKey(sqlite3* db, const QString& given) {
    if (!db || !given.contains(QLatin1String("join"), Qt::CaseInsensitive)) return given;
    const StatisticsCounts counts(db, given);
    if (counts.empty()) return given;
    QString keyTerm;
    const QString sql = keyReadByKey(db, given, counts, keyTerm);
    const QString lists = joinsOfListsCountedFew(listsReadByKey(db, sql, counts), counts);
    return oneRowFirst(db, orderKeptInTheScan(db, lists, counts), keyTerm);
}

}  // namespace dao

// Jet SQL to SQLite. The program writes its statements in the dialect of the
// engine it was designed on; this turns them into SQLite's, token by token.
// Text between quotes and names between brackets are copied untouched.
#include <QDate>
#include <QRegularExpression>
#include <QTime>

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

}  // namespace dao

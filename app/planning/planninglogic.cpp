#include "planning/planninglogic.h"


#include <algorithm>
#include <limits>

#include "platform/dao/dao.h"
#include "platform/runtime/basic.h"
#include "platform/runtime/textorder.h"
#include "shell/module1.h"

namespace planificare {

std::array<QString, ColoaneCalendar> TitluriLuni() {
    return {QStringLiteral("Zile/luni"), QStringLiteral("**Ian**"), QStringLiteral("**Feb**"),
            QStringLiteral("**Mar**"),   QStringLiteral("**Apr**"), QStringLiteral("**Mai**"),
            QStringLiteral("**Iun**"),   QStringLiteral("**Iul**"), QStringLiteral("**Aug**"),
            QStringLiteral("**Sep**"),   QStringLiteral("**Oct**"), QStringLiteral("**Nov**"),
            QStringLiteral("**Dec**")};
}

QDate DataCelulei(int an, int luna, int zi) {
    if (luna < 1 || luna > 12 || zi < 1 || zi > 31) return {};
    if (!QDate::isValid(an, luna, zi)) return {};
    return QDate(an, luna, zi);
}

Calendar CalculCalendar(int an, const QDate& azi, const std::vector<ZiOcupata>& zile) {
    Calendar c{};
    for (int d = 1; d < RanduriCalendar; ++d) {
        for (int m = 1; m < ColoaneCalendar; ++m) {
            const QDate zi = DataCelulei(an, m, d);
            c[d][m].culoare = zi.isValid() && zi >= azi ? Alb : Rosu;
        }
    }
    std::array<std::array<int, ColoaneCalendar>, RanduriCalendar> numar{};
    for (const ZiOcupata& z : zile) {
        if (!z.zi.isValid() || z.zi.year() != an || z.numar <= 0) continue;
        numar[z.zi.day()][z.zi.month()] += z.numar;
    }
    for (int d = 1; d < RanduriCalendar; ++d) {
        for (int m = 1; m < ColoaneCalendar; ++m) {
            if (numar[d][m] == 0) continue;
            c[d][m].culoare = Verde;
            c[d][m].text = QString::number(numar[d][m]);
        }
    }
    return c;
}

// ---- Entries -----------------------------------------------------------------------

namespace {
int pozitie(int i) { return Module1::PozitiiColoane[static_cast<size_t>(i)]; }
constexpr int ColoanaDomeniu = 5;
}  // namespace

Instrument CitireInstrument(const std::function<QString(int col)>& text) {
    Instrument r;
    r.cod = text(pozitie(18));
    r.aparat = text(pozitie(1)) + u' ' + text(ColoanaDomeniu);
    r.incadrare = text(pozitie(2));
    r.dep = text(pozitie(4)) + u'/' + text(pozitie(5));
    r.expira = text(pozitie(7));
    r.interval = text(pozitie(8));
    return r;
}

int ColoanaMaxima() {
    int m = ColoanaDomeniu;
    for (int i : {1, 2, 4, 5, 7, 8, 18}) m = std::max(m, pozitie(i));
    return m;
}

std::optional<QDate> DataExpirare(const Instrument& instrument) {
    if (instrument.expira.trimmed().isEmpty()) return std::nullopt;
    return Basic::readDate(instrument.expira);
}

// ---- Automatic planning ----------------------------------------------------------------

std::optional<QDate> ZiPlanificata(const QDate& d, const ZileLucru& zile) {
    const int w = d.dayOfWeek();  // Monday 1 ... Sunday 7
    if (zile[static_cast<size_t>(w)] != 0) return d;
    for (int k = 1; k <= 10; ++k) {
        const int wk = ((w - 1 - k) % 7 + 7) % 7 + 1;
        if (zile[static_cast<size_t>(wk)] != 0) return d.addDays(-k);
    }
    return std::nullopt;
}

bool PlanificareAutomata(const Planificare& p, int randuri) {
    for (int i = 1; i < randuri; ++i) {
        if (p.progres) p.progres(i);
        const Instrument instrument = p.rand(i);
        const std::optional<QDate> scadenta = DataExpirare(instrument);
        if (!scadenta || *scadenta < p.azi) continue;  // no date, or overdue: nothing planned
        QDate d = *scadenta;
        for (;;) {
            const std::optional<QDate> zi = ZiPlanificata(d, p.zile);
            if (!zi) return false;
            p.adauga(instrument, *zi);
            const int luni = p.luniInterval(instrument.interval);
            if (luni <= 0) break;  // no step forward: the first entry only
            const QDate urmatoarea = Basic::addMonths(*zi, luni);
            if (!urmatoarea.isValid() || urmatoarea > p.sfarsit) break;
            d = urmatoarea;
        }
    }
    return true;
}

// ---- SQL ---------------------------------------------------------------------------------

void AdaugareRand(dao::Database& db, const QDate& data, const Instrument& instrument, const QDate& expira) {
    db.execute(QStringLiteral("INSERT INTO tScheduler (Data, Cod, Aparat, Incadrare, Dep, Expira) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               {data, instrument.cod, instrument.aparat, instrument.incadrare, instrument.dep,
                expira.isValid() ? QVariant(expira) : QVariant()});
}

std::vector<QStringList> RanduriZi(dao::Database& db, const QDate& zi) {
    std::vector<QStringList> out;
    auto rs = db.openRecordset(QStringLiteral("SELECT * FROM tScheduler WHERE Data = ?"), {zi});
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        const QVariant expira = rs->field(QStringLiteral("Expira")).value();
        const std::optional<QDate> e = Basic::toDate(expira);
        out.push_back({e ? Basic::shortDate(*e) : QString(), rs->field(QStringLiteral("Cod")).text(),
                       rs->field(QStringLiteral("Aparat")).text(), rs->field(QStringLiteral("Incadrare")).text(),
                       rs->field(QStringLiteral("Dep")).text()});
    }
    return out;
}

int StergereCod(dao::Database& db, const QDate& zi, const QString& cod) {
    return db.execute(QStringLiteral("DELETE FROM tScheduler WHERE Data = ? AND Cod = ? COLLATE TARVEX"), {zi, cod});
}

int LuniInterval(dao::Database& db, const QString& denumire) {
    const QVariant v = db.scalar(QStringLiteral("SELECT [Numar luni] FROM [TInterval verificare] WHERE Denumire = ? COLLATE TARVEX"),
                                 {denumire});
    const std::optional<double> n = Basic::toNumber(v);
    if (!n) return 0;
    const int64_t r = Basic::roundToInteger(*n);
    return static_cast<int>(std::clamp<int64_t>(r, -1, 1200));
}

std::vector<ZiOcupata> ZileOcupate(dao::Database& db, int an) {
    // Stored dates are ISO texts ("YYYY-MM-DD", a time after it where there
    // is one), so the year's rows are one range of texts; a day stored with
    // different times comes back once per time and adds up in the calendar.
    auto rs = db.openRecordset(QStringLiteral("SELECT Data, count(*) FROM tScheduler WHERE Data >= ? AND Data < ? "
                                              "GROUP BY Data"),
                               {QDate(an, 1, 1), QDate(an + 1, 1, 1)});
    std::vector<ZiOcupata> zile;
    zile.reserve(static_cast<size_t>(rs->recordCount()));
    for (int r = 0; r < rs->recordCount(); ++r) {
        if (const std::optional<QDate> zi = Basic::toDate(rs->valueAt(r, 0)))
            zile.push_back({*zi, rs->valueAt(r, 1).toInt()});
    }
    return zile;
}

// ---- Entries already held ---------------------------------------------------------------

namespace {

// The separator between two texts of an entry, in the digest and in the
// statement that joins them.
constexpr char16_t kSeparator = 0x1F;

// The last mixing step of MurmurHash3: every bit of the result depends on
// every bit of the input.
quint64 amestec(quint64 h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

}  // namespace

namespace {
// Two independent streams over the characters folded as the program's
// comparison takes them (case, Ș = Ş): FNV-1a, and a multiply-rotate one;
// each ends through the mixing step.
struct Fluxuri {
    quint64 a = 0xCBF29CE484222325ull;
    quint64 b = 0x9E3779B97F4A7C15ull;
    quint64 n = 0;
    void adauga(char32_t c) {
        a = (a ^ c) * 0x100000001B3ull;
        b = ((b + c) * 0x87C37B91114253D5ull);
        b = (b << 31) | (b >> 33);
        ++n;
    }
};
}  // namespace

IntrariTinute::Cheie IntrariTinute::amprentaUtf8(std::string_view texte) {
    Fluxuri f;
    const auto* p = reinterpret_cast<const unsigned char*>(texte.data());
    const auto* const sfarsit = p + texte.size();
    while (p < sfarsit) {
        // Well-formed UTF-8: the first byte tells the length.
        const unsigned char octet = *p++;
        char32_t c = octet;
        int urmatori = 0;
        if (octet >= 0xF0) c = octet & 0x07, urmatori = 3;
        else if (octet >= 0xE0) c = octet & 0x0F, urmatori = 2;
        else if (octet >= 0xC0) c = octet & 0x1F, urmatori = 1;
        for (; urmatori > 0 && p < sfarsit; --urmatori) c = (c << 6) | (*p++ & 0x3F);
        f.adauga(TextOrder::folded(c));
    }
    return {amestec(f.a ^ f.n), amestec(f.b + f.n * 0x4CF5AD432745937Full)};
}

IntrariTinute::Cheie IntrariTinute::amprenta(std::initializer_list<QStringView> texte) {
    Fluxuri f;
    const auto adauga = [&f](char32_t c) { f.adauga(c); };
    bool primul = true;
    for (const QStringView text : texte) {
        if (!primul) adauga(kSeparator);
        primul = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t c = text[i].unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
                ++i;
            }
            adauga(TextOrder::folded(c));
        }
    }
    return {amestec(f.a ^ f.n), amestec(f.b + f.n * 0x4CF5AD432745937Full)};
}

IntrariTinute::Cheie IntrariTinute::cheie(const QDate& zi, const Cheie& texte) {
    const auto z = static_cast<quint64>(zi.toJulianDay());
    return {amestec(texte.a ^ (z * 0x9E3779B97F4A7C15ull)), amestec(texte.b + z * 0xC2B2AE3D27D4EB4Full)};
}

IntrariTinute IntrariTinute::Citire(dao::Database& db, const QDate& dela, const std::function<void()>& pas,
                                    int bloc) {
    IntrariTinute t;
    std::vector<Cheie> toate;
    // Block after block in the table's own order, each starting after the
    // last row of the one before. The four texts come joined, one text a row.
    // In a file in UTF-8 (as every one the program makes) they come as their
    // bytes, read without a conversion into Qt's text; those that are no
    // well-formed UTF-8 are read as Qt reads them, as the grid's are.
    const bool utf8 = db.scalar(QStringLiteral("PRAGMA encoding")).toString() == QLatin1String("UTF-8");
    const QString sep = QString(QChar(kSeparator));
    const QString texte = QStringLiteral("ifnull(Cod, '') || '%1' || ifnull(Aparat, '') || '%1' || ifnull(Incadrare, '') || "
                                         "'%1' || ifnull(Dep, '')")
                              .arg(sep);
    const QString sql = QStringLiteral("SELECT rowid, Data, %1 FROM tScheduler "
                                       "WHERE rowid > ? AND Data >= ? AND Expira = Data ORDER BY rowid LIMIT ?")
                            .arg(utf8 ? QStringLiteral("CAST(%1 AS BLOB)").arg(texte) : texte);
    qint64 dupa = std::numeric_limits<qint64>::min();
    for (;;) {
        auto rs = db.openRecordset(sql, {dupa, dela, bloc});
        const int n = rs->recordCount();
        for (int r = 0; r < n; ++r) {
            const std::optional<QDate> zi = Basic::toDate(rs->valueAt(r, 1));
            if (!zi) continue;
            const QVariant v = rs->valueAt(r, 2);
            if (v.typeId() == QMetaType::QByteArray) {
                const QByteArray octeti = v.toByteArray();
                const std::string_view text(octeti.constData(), static_cast<size_t>(octeti.size()));
                toate.push_back(cheie(*zi, TextOrder::isText(text) ? amprentaUtf8(text)
                                                                  : amprenta({QString::fromUtf8(octeti)})));
            } else {
                toate.push_back(cheie(*zi, amprenta({v.toString()})));
            }
        }
        if (n > 0) dupa = rs->valueAt(n - 1, 0).toLongLong();
        if (pas) pas();
        if (n < bloc) break;
    }
    std::sort(toate.begin(), toate.end());
    for (const Cheie& c : toate) {
        if (t.chei_.empty() || t.chei_.back() != c) {
            t.chei_.push_back(c);
            t.ori_.push_back(0);
        }
        ++t.ori_.back();
    }
    t.chei_.shrink_to_fit();
    t.ori_.shrink_to_fit();
    t.numar_ = static_cast<int>(toate.size());
    return t;
}

bool IntrariTinute::scoate(const QDate& zi, const Instrument& i) {
    if (numar_ == 0) return false;
    if (!ultimul_ || i.cod != ultimul_->cod || i.aparat != ultimul_->aparat || i.incadrare != ultimul_->incadrare ||
        i.dep != ultimul_->dep) {
        ultimul_ = i;
        amprentaUltimului_ = amprenta({i.cod, i.aparat, i.incadrare, i.dep});
    }
    const Cheie c = cheie(zi, amprentaUltimului_);
    const auto it = std::lower_bound(chei_.begin(), chei_.end(), c);
    if (it == chei_.end() || *it != c) return false;
    int32_t& ori = ori_[static_cast<size_t>(it - chei_.begin())];
    if (ori == 0) return false;
    --ori;
    --numar_;
    return true;
}

}  // namespace planificare

#include "planning/planninglogic.h"


#include <algorithm>
#include <array>
#include <string>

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
        std::optional<int> luni;  // the interval's months, looked up after the first entry
        for (;;) {
            const std::optional<QDate> zi = ZiPlanificata(d, p.zile);
            if (!zi) return false;
            p.adauga(instrument, *zi);
            if (!luni) luni = p.luniInterval(instrument.interval);
            if (*luni <= 0) break;  // no step forward: the first entry only
            const QDate urmatoarea = Basic::addMonths(*zi, *luni);
            if (!urmatoarea.isValid() || urmatoarea > p.sfarsit) break;
            d = urmatoarea;
        }
    }
    return true;
}

// ---- SQL ---------------------------------------------------------------------------------

namespace {
const QString& sqlAdaugare() {
    static const QString sql = QStringLiteral("INSERT INTO tScheduler (Data, Cod, Aparat, Incadrare, Dep, Expira) "
                                              "VALUES (?, ?, ?, ?, ?, ?)");
    return sql;
}
QVariant valoareExpira(const QDate& expira) { return expira.isValid() ? QVariant(expira) : QVariant(); }
}  // namespace

void AdaugareRand(dao::Database& db, const QDate& data, const Instrument& instrument, const QDate& expira) {
    db.execute(sqlAdaugare(), {data, instrument.cod, instrument.aparat, instrument.incadrare, instrument.dep,
                               valoareExpira(expira)});
}

ScriereRanduri::ScriereRanduri(dao::Database& db) : insert_(db.prepare(sqlAdaugare())) {}

ScriereRanduri::~ScriereRanduri() = default;

void ScriereRanduri::adauga(const QDate& data, const Instrument& instrument, const QDate& expira) {
    if (!legat_ || instrument.cod != legat_->cod || instrument.aparat != legat_->aparat ||
        instrument.incadrare != legat_->incadrare || instrument.dep != legat_->dep) {
        legat_.reset();  // a failure below leaves no instrument taken for bound
        insert_->bindText(2, instrument.cod.toUtf8());
        insert_->bindText(3, instrument.aparat.toUtf8());
        insert_->bindText(4, instrument.incadrare.toUtf8());
        insert_->bindText(5, instrument.dep.toUtf8());
        legat_ = instrument;
    }
    insert_->bind(1, data);
    insert_->bind(6, valoareExpira(expira));
    insert_->execute();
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
// TextOrder::folded of the first 2 048 code points (every letter of a
// laboratory's names), made once: the digests of a million texts read it
// in place for each character.
using TabelPliere = std::array<char32_t, 0x800>;
const TabelPliere& tabelPliere() {
    static const TabelPliere tabel = [] {
        TabelPliere t{};
        for (char32_t i = 0; i < t.size(); ++i) t[i] = TextOrder::folded(i);
        return t;
    }();
    return tabel;
}

// Two independent streams over the characters folded as the program's
// comparison takes them (case, Ș = Ş): FNV-1a, and a multiply-rotate one;
// each ends through the mixing step.
struct Fluxuri {
    quint64 a = 0xCBF29CE484222325ull;
    quint64 b = 0x9E3779B97F4A7C15ull;
    quint64 n = 0;
    const TabelPliere& pliere = tabelPliere();
    // The character as TextOrder::folded folds it.
    char32_t pliat(char32_t c) const { return c < pliere.size() ? pliere[c] : TextOrder::folded(c); }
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
        f.adauga(f.pliat(c));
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
            adauga(f.pliat(c));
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
    // The four texts of a row, joined by the separator, as UTF-8 bytes. In a
    // file in UTF-8 (as every one the program makes) they are each column's
    // bytes as they are stored; in one in UTF-16 the engine joins them and
    // hands the whole in UTF-8, as it hands any text. Bytes that are no
    // well-formed UTF-8 are read as Qt reads them, as the grid's are.
    const bool utf8 = db.scalar(QStringLiteral("PRAGMA encoding")).toString() == QLatin1String("UTF-8");
    const QString texte =
        utf8 ? QStringLiteral("Cod, Aparat, Incadrare, Dep")
             : QStringLiteral("ifnull(Cod, '') || '%1' || ifnull(Aparat, '') || '%1' || ifnull(Incadrare, '') || "
                              "'%1' || ifnull(Dep, '')")
                   .arg(QChar(kSeparator));
    const int coloane = utf8 ? 4 : 1;
    const std::unique_ptr<dao::PreparedStatement> citire =
        db.prepare(QStringLiteral("SELECT Data, %1 FROM tScheduler WHERE Data >= ? AND Expira = Data").arg(texte));
    citire->bind(1, dela);
    // Room for as many keys as the table can hold rows (the rowids between
    // its first and last), up to a bound: taken from the system only as it
    // is written, so no larger than what is read, and never moved.
    const qint64 randuri = db.scalar(QStringLiteral("SELECT (SELECT max(rowid) FROM tScheduler) - "
                                                   "(SELECT min(rowid) FROM tScheduler) + 1"))
                               .toLongLong();
    toate.reserve(static_cast<size_t>(std::clamp<qint64>(randuri, 0, 4 << 20)));
    // An instrument's entries come one after another, with the same texts:
    // their digest is made once.
    std::string rand;
    std::string anterior;
    Cheie amprentaAnterior;
    bool primul = true;
    int inBloc = 0;
    while (citire->next()) {
        if (++inBloc == bloc) {
            inBloc = 0;
            if (pas) pas();
        }
        const std::optional<QDate> zi = Basic::toDate(citire->value(0));
        if (!zi) continue;
        rand.clear();
        for (int c = 1; c <= coloane; ++c) {
            if (c > 1) rand += static_cast<char>(kSeparator);
            const QByteArrayView text = citire->text(c);
            rand.append(text.data(), static_cast<size_t>(text.size()));
        }
        if (primul || rand != anterior) {
            amprentaAnterior = TextOrder::isText(rand)
                                   ? amprentaUtf8(rand)
                                   : amprenta({QString::fromUtf8(rand.data(), static_cast<qsizetype>(rand.size()))});
            anterior.swap(rand);
            primul = false;
        }
        toate.push_back(cheie(*zi, amprentaAnterior));
    }
    if (pas) pas();
    t.pastrare(std::move(toate));
    return t;
}

void IntrariTinute::pastrare(std::vector<Cheie> toate) {
    std::sort(toate.begin(), toate.end());
    numar_ = static_cast<int>(toate.size());
    size_t diferite = 0;
    for (size_t i = 0; i < toate.size(); ++i) diferite += i == 0 || toate[i] != toate[i - 1];
    ori_.reserve(diferite);
    size_t m = 0;
    for (size_t i = 0; i < toate.size(); ++m) {
        size_t j = i + 1;
        while (j < toate.size() && toate[j] == toate[i]) ++j;
        toate[m] = toate[i];
        ori_.push_back(static_cast<int32_t>(j - i));
        i = j;
    }
    toate.resize(m);
    chei_ = std::move(toate);
    // The digests' bits are evenly spread: runs of about one key each.
    while (biti_ < 31 && (size_t{2} << biti_) <= m) ++biti_;
    const size_t grupe = size_t{1} << biti_;
    inceput_.resize(grupe + 1);
    size_t k = 0;
    for (size_t g = 0; g < grupe; ++g) {
        inceput_[g] = static_cast<uint32_t>(k);
        while (k < m && grupa(chei_[k]) == g) ++k;
    }
    inceput_[grupe] = static_cast<uint32_t>(m);
}

bool IntrariTinute::scoate(const QDate& zi, const Instrument& i) {
    if (numar_ == 0) return false;
    if (!ultimul_ || i.cod != ultimul_->cod || i.aparat != ultimul_->aparat || i.incadrare != ultimul_->incadrare ||
        i.dep != ultimul_->dep) {
        ultimul_ = i;
        amprentaUltimului_ = amprenta({i.cod, i.aparat, i.incadrare, i.dep});
    }
    const Cheie c = cheie(zi, amprentaUltimului_);
    const size_t g = grupa(c);
    for (size_t k = inceput_[g]; k < inceput_[g + 1]; ++k) {
        if (chei_[k] != c) continue;
        int32_t& ori = ori_[k];
        if (ori == 0) return false;
        --ori;
        --numar_;
        return true;
    }
    return false;
}

}  // namespace planificare

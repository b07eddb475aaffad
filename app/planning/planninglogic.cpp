#include "planning/planninglogic.h"

#include <algorithm>

#include "platform/dao/dao.h"
#include "platform/runtime/basic.h"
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

Calendar CalculCalendar(int an, const QDate& azi, const std::vector<QDate>& date) {
    Calendar c{};
    for (int d = 1; d < RanduriCalendar; ++d) {
        for (int m = 1; m < ColoaneCalendar; ++m) {
            const QDate zi = DataCelulei(an, m, d);
            c[d][m].culoare = zi.isValid() && zi >= azi ? Alb : Rosu;
        }
    }
    std::array<std::array<int, ColoaneCalendar>, RanduriCalendar> numar{};
    for (const QDate& zi : date) {
        if (!zi.isValid() || zi.year() != an) continue;
        ++numar[zi.day()][zi.month()];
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
    return db.execute(QStringLiteral("DELETE FROM tScheduler WHERE Data = ? AND Cod = ?"), {zi, cod});
}

int LuniInterval(dao::Database& db, const QString& denumire) {
    const QVariant v = db.scalar(QStringLiteral("SELECT [Numar luni] FROM [TInterval verificare] WHERE Denumire = ?"),
                                 {denumire});
    const std::optional<double> n = Basic::toNumber(v);
    if (!n) return 0;
    const int64_t r = Basic::roundToInteger(*n);
    return static_cast<int>(std::clamp<int64_t>(r, -1, 1200));
}

// ---- Entries already held ---------------------------------------------------------------

QString IntrariTinute::cheie(const QDate& zi, const QString& cod, const QString& aparat, const QString& incadrare,
                             const QString& dep) {
    const QChar sep(0x1F);
    return zi.toString(Qt::ISODate) + sep + cod.toCaseFolded() + sep + aparat.toCaseFolded() + sep +
           incadrare.toCaseFolded() + sep + dep.toCaseFolded();
}

IntrariTinute IntrariTinute::Citire(dao::Database& db, const QDate& dela) {
    IntrariTinute t;
    auto rs = db.openRecordset(QStringLiteral("SELECT Data, Cod, Aparat, Incadrare, Dep FROM tScheduler "
                                              "WHERE Data >= ? AND Expira = Data"),
                               {dela});
    for (int r = 0; r < rs->recordCount(); ++r) {
        const std::optional<QDate> zi = Basic::toDate(rs->valueAt(r, 0));
        if (!zi) continue;
        const auto text = [&rs, r](int c) { return rs->valueAt(r, c).toString(); };
        ++t.tinute_[cheie(*zi, text(1), text(2), text(3), text(4))];
        ++t.numar_;
    }
    return t;
}

bool IntrariTinute::scoate(const QDate& zi, const Instrument& i) {
    const auto it = tinute_.find(cheie(zi, i.cod, i.aparat, i.incadrare, i.dep));
    if (it == tinute_.end() || it->second == 0) return false;
    --it->second;
    --numar_;
    return true;
}

}  // namespace planificare

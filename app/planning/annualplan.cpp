#include "planning/annualplan.h"

#include <QHash>
#include <QStyle>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "platform/dao/dao.h"
#include "platform/grid/flexgrid.h"
#include "platform/runtime/ansi.h"
#include "platform/runtime/textorder.h"
#include "platform/ui/msgbox.h"

namespace planAnual {

namespace {
// The matrix holds 16-bit counts, as the plan file does: a count beyond that
// range stays at its limit instead of wrapping round to a wrong number.
int16_t limitat(long long v) {
    return static_cast<int16_t>(std::clamp<long long>(v, std::numeric_limits<int16_t>::min(),
                                                      std::numeric_limits<int16_t>::max()));
}

// The plan year as a number; nothing when the text holds none.
std::optional<int> anNumeric(const QString& an) {
    bool ok = false;
    const int y = an.trimmed().toInt(&ok);
    if (!ok || y < 100 || y > 9999) return std::nullopt;
    return y;
}

QString doua(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
}  // namespace

QString Eticheta(const QVariant& denumire, const QVariant& pozLista) {
    const QString d = denumire.isNull() ? QString() : denumire.toString();
    const QString p = pozLista.isNull() ? QString() : pozLista.toString();
    return d + QLatin1Char('#') + p;
}

QString DataStart(const QString& an, const QDate& azi) {
    const auto y = anNumeric(an);
    if (y && *y == azi.year()) return doua(azi.month()) + QLatin1Char('/') + doua(azi.day()) + QLatin1Char('/') + an;
    // 1/1/Y and 12/31/Y as Module3.DataSQL writes them, whatever the
    // locale's order of day and month.
    return y ? QStringLiteral("1/1/%1").arg(*y) : QString();
}

QString DataSfarsit(const QString& an) {
    const auto y = anNumeric(an);
    return y ? QStringLiteral("12/31/%1").arg(*y) : QString();
}

void StergeTabel(dao::Database& db, const QString& nume) {
    // Only a table of exactly that name: "PRGANUAL" made by something else
    // stays. The connection's own comes first; one the file still holds from
    // a run of an earlier version goes too.
    const QStringList tabele = db.tableNames();
    for (const QString& t : tabele)
        if (t == nume) db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + dao::bracket(nume) + QLatin1Char(';'));
}

bool GenerarePrgAnual(dao::Database& db, const QString& tabel, const QString& start, const QString& sfarsit,
                      qint64 cheieDepartament, Plan& plan) {
    const QString sql =
        QStringLiteral("select nr_crt as nr,cod_intern as serie,tip_aparat as aparat, ") +
        QStringLiteral("ultima_verificare as verificat, [tinterval verificare].[numar luni] as interval into ") +
        dao::bracket(tabel) + QStringLiteral(" from (taparate inner join [TInterval verificare] ON ") +
        QStringLiteral("TAparate.Interval_verificare_etalonare = [TInterval verificare].Interval_verificare_etalonare) ") +
        QStringLiteral("where ") +
        QStringLiteral("stare_aparat=1 and dateadd('m',[tinterval verificare].[numar luni],ultima_verificare) >= #") +
        start + QStringLiteral("# and dateadd('m',[tinterval verificare].[numar luni],ultima_verificare) <= #") +
        sfarsit + QStringLiteral("# and departament=") + QString::number(cheieDepartament) + QLatin1Char(';');
    // The connection's own table: two users computing at once never meet.
    db.executeIntoTemporary(sql);

    auto rs = db.openRecordset(QStringLiteral("select aparat,count(aparat) from ") + dao::bracket(tabel) +
                               QStringLiteral(" group by aparat"));
    if (rs->recordCount() == 0) return false;
    const int n = rs->recordCount();
    Plan nou;
    nou.matrice.fill(RandPlan{}, n);
    nou.etichete = QStringList(n, QString());
    rs->moveFirst();
    for (int i = 0; i < n && !rs->eof(); ++i, rs->moveNext()) {
        const QVariant cheie = rs->field(0).value();
        // The matrix and the plan file hold a type key in 16 bits; a larger
        // key would stand for another type (or for none), and its months
        // would stay empty. The computation stops instead.
        if (!cheie.isNull() && limitat(cheie.toLongLong()) != cheie.toLongLong())
            throw dao::Error(QStringLiteral("Overflow (Tip_aparat %1)").arg(cheie.toLongLong()));
        nou.matrice[i][0] = limitat(rs->field(1).value().toLongLong());
        nou.matrice[i][14] = limitat(cheie.toLongLong());
        if (cheie.isNull()) continue;
        auto tip = db.openRecordset(QStringLiteral("select * from ttipuri where tip_aparat=?"), {cheie});
        if (tip->recordCount() > 0) {
            tip->moveFirst();
            nou.etichete[i] = Eticheta(tip->field(1).value(), tip->field(2).value());
        }
    }
    plan = std::move(nou);
    return true;
}

QString SirSQLLuna(int k, int m, const QString& an) {
    return QStringLiteral("select aparat, count(aparat) from prganual where ") +
           QStringLiteral("month(dateadd('m',interval*") + QString::number(k) + QStringLiteral(",verificat))=") +
           QString::number(m) + QStringLiteral(" and ") + QStringLiteral("year(dateadd('m',interval*") +
           QString::number(k) + QStringLiteral(",verificat))=") + an + QStringLiteral(" group by aparat");
}

void AdaugaPlanificat(Plan& plan, int cheie, int m, int c) {
    if (m < 1 || m > 12) return;
    for (RandPlan& r : plan.matrice) {
        if (r[14] == cheie) {
            r[m] = limitat(static_cast<long long>(r[m]) + c);
            r[13] = limitat(static_cast<long long>(r[13]) + c);
            return;
        }
    }
}

std::optional<QDate> DataVerificare(const QVariant& verificat, const QVariant& interval, int k) {
    // interval*k as the engine multiplies: whole numbers stay whole (a
    // product beyond 64 bits becomes a fraction), a fraction stays one.
    QVariant luni;
    if (interval.typeId() == QMetaType::Double || interval.typeId() == QMetaType::Float) {
        luni = interval.toDouble() * k;
    } else if (!interval.isNull() && interval.isValid()) {
        qint64 produs = 0;
        if (__builtin_mul_overflow(interval.toLongLong(), static_cast<qint64>(k), &produs))
            luni = interval.toDouble() * k;
        else
            luni = produs;
    }
    return dao::jetAddMonths(luni, verificat);
}

void CompleteazaPlanificate(dao::Database& db, const QString& an, Plan& plan, const std::function<void(int)>& progres) {
    // The year enters the count as the number it holds, never as typed text.
    const auto y = anNumeric(an);
    if (!y) return;
    // The work table is read once; each instrument's k-th date is reckoned
    // here as the statements of SirSQLLuna reckon it, and counted in its
    // month when it falls in the year. "interval*1" gives the interval as the
    // engine multiplies it.
    auto rs = db.openRecordset(QStringLiteral("select aparat, verificat, interval*1 from prganual"));
    const int n = rs->recordCount();
    std::map<qint64, std::array<long long, 13>> numar;  // per type key, per month 1 to 12
    int raportat = 0;
    for (int r = 0; r < n; ++r) {
        const QVariant cheie = rs->valueAt(r, 0);
        for (int k = 1; k <= 12; ++k) {
            const std::optional<QDate> zi = DataVerificare(rs->valueAt(r, 1), rs->valueAt(r, 2), k);
            if (zi && zi->year() == *y && !cheie.isNull()) ++numar[cheie.toLongLong()][static_cast<size_t>(zi->month())];
        }
        // The progress moves once for every twelfth of the instruments.
        const int gata = (r + 1) * 12 / n;
        while (raportat < gata) {
            ++raportat;
            if (progres) progres(raportat);
        }
    }
    for (int m = 1; m <= 12; ++m)
        for (const auto& [cheie, luni] : numar)
            if (const long long c = luni[static_cast<size_t>(m)]; c > 0)
                AdaugaPlanificat(plan, static_cast<int>(cheie), m,
                                 static_cast<int>(std::min<long long>(c, std::numeric_limits<int>::max())));
    for (; raportat < 12; ++raportat)
        if (progres) progres(raportat + 1);
}

bool CalculPlan(dao::Database& db, const QString& an, qint64 cheieDepartament, const QDate& azi, Plan& plan,
                const std::function<void(int)>& progres) {
    StergeTabel(db, kTabelLucru);
    if (!anNumeric(an)) return false;
    struct Curatare {
        dao::Database& db;
        ~Curatare() {
            try {
                StergeTabel(db, kTabelLucru);
            } catch (const dao::Error&) {
                // The next computation or the window's unload drops it.
            }
        }
    } curatare{db};
    Plan nou;
    if (!GenerarePrgAnual(db, kTabelLucru, DataStart(an, azi), DataSfarsit(an), cheieDepartament, nou)) return false;
    CompleteazaPlanificate(db, an, nou, progres);
    plan = std::move(nou);
    return true;
}

namespace {
// The rows of TDepartamente whose names compare equal to the department's
// (the department's own row first, also when another user has renamed or
// removed it since the list was read), and which of them a bulletin line
// belongs to.
class RanduriAsemenea {
public:
    RanduriAsemenea(dao::Database& db, const Departament& dep) : db_(db), dep_(dep) {
        randuri_ << dep;
        auto rs = db.openRecordset(
            QStringLiteral("select departament, denumire from tdepartamente where denumire=? collate TARVEX "
                           "order by departament"),
            {dep.nume});
        for (int r = 0; r < rs->recordCount(); ++r) {
            const qint64 cheie = rs->valueAt(r, 0).toLongLong();
            if (cheie == dep.cheie) randuri_[0].nume = rs->valueAt(r, 1).toString();
            else randuri_ << Departament{cheie, rs->valueAt(r, 1).toString()};
        }
    }

    // No other row's name compares equal to the department's.
    bool singur() const { return randuri_.size() == 1; }

    // True when the line, whose department name compares equal to the
    // department's, is the department's rather than another of the rows'.
    bool alDepartamentului(const QString& numeLinie, const QVariant& codIntern, const QVariant& denumire,
                           const QVariant& pozLista) {
        QList<qint64> exact;
        for (const Departament& d : randuri_)
            if (d.nume == numeLinie) exact << d.cheie;
        if (exact.size() == 1) return exact[0] == dep_.cheie;
        // No row of exactly its name, or several: its instrument's row, when
        // that is one of them and only one.
        const QList<qint64> posibile = exact.isEmpty() ? chei() : exact;
        QList<qint64> ale;
        for (qint64 cheie : departamenteAparat(codIntern, denumire, pozLista))
            if (posibile.contains(cheie) && !ale.contains(cheie)) ale << cheie;
        return ale.size() == 1 && ale[0] == dep_.cheie;
    }

private:
    QList<qint64> chei() const {
        QList<qint64> out;
        for (const Departament& d : randuri_) out << d.cheie;
        return out;
    }

    // The departments, among the rows alike, of the register's instruments
    // of that Cod_intern and type (Denumire and Poz_Lista), matched as the
    // database compares text, as a bulletin's save finds a line's
    // instrument. The instruments of those rows are read once, at the first
    // line that needs them.
    QList<qint64> departamenteAparat(const QVariant& codIntern, const QVariant& denumire, const QVariant& pozLista) {
        if (codIntern.isNull()) return {};
        if (!aparateCitite_) {
            aparateCitite_ = true;
            QStringList semne;
            QVariantList chei;
            for (const Departament& d : randuri_) {
                semne << QStringLiteral("?");
                chei << d.cheie;
            }
            auto rs = db_.openRecordset(
                QStringLiteral("select taparate.cod_intern, ttipuri.denumire, ttipuri.poz_lista, taparate.departament "
                               "from taparate inner join ttipuri on taparate.tip_aparat = ttipuri.tip_aparat "
                               "where taparate.departament in (") +
                    semne.join(QLatin1Char(',')) + QStringLiteral(")"),
                chei);
            for (int r = 0; r < rs->recordCount(); ++r) {
                if (rs->valueAt(r, 0).isNull()) continue;
                QList<qint64>& dep = aparate_[cheieAparat(rs->valueAt(r, 0), rs->valueAt(r, 1), rs->valueAt(r, 2))];
                const qint64 cheie = rs->valueAt(r, 3).toLongLong();
                if (!dep.contains(cheie)) dep << cheie;
            }
        }
        return aparate_.value(cheieAparat(codIntern, denumire, pozLista));
    }

    // An instrument's code and type as one text, each letter as the
    // database's comparison takes it (case folded, Ș as Ş); a missing type
    // name or list position as the empty text the bulletin wrote for it.
    static QString cheieAparat(const QVariant& cod, const QVariant& denumire, const QVariant& pozLista) {
        QString out;
        for (const QVariant& v : {cod, denumire, pozLista}) {
            const QString t = v.isNull() ? QString() : v.toString();
            for (const char32_t c : t.toUcs4()) {
                const char32_t f = TextOrder::folded(c);
                out += QString::fromUcs4(&f, 1);
            }
            out += QChar(0x1F);
        }
        return out;
    }

    dao::Database& db_;
    Departament dep_;
    QList<Departament> randuri_;
    bool aparateCitite_ = false;
    QHash<QString, QList<qint64>> aparate_;
};

// A group of the done count: the type's name and list position as the
// grouped statement compares them (a Null before any text, then the
// database's text order) and the month.
struct CheieGrup {
    QVariant denumire;
    QVariant pozLista;
    int luna = 0;
};
int comparaText(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) return int(!a.isNull()) - int(!b.isNull());
    return TextOrder::compare(a.toString(), b.toString());
}
struct GrupInainte {
    bool operator()(const CheieGrup& a, const CheieGrup& b) const {
        if (const int c = comparaText(a.denumire, b.denumire)) return c < 0;
        if (const int c = comparaText(a.pozLista, b.pozLista)) return c < 0;
        return a.luna < b.luna;
    }
};
}  // namespace

QVector<Realizat> Realizate(dao::Database& db, const QString& an, const Departament& departament) {
    QVector<Realizat> out;
    const auto y = anNumeric(an);
    if (!y) return out;
    RanduriAsemenea randuri(db, departament);
    if (randuri.singur()) {
        auto rs = db.openRecordset(
            QStringLiteral("select  denumire, poz_lista, month(data) as luna, count(denumire) as nrBuc ") +
                QStringLiteral("From tbvm ") + QStringLiteral("WHERE year(data)=?") +
                QStringLiteral(" and rezultat='Admis' collate TARVEX and departament=? collate TARVEX") +
                QStringLiteral(" group by denumire collate TARVEX, poz_lista collate TARVEX, month(data);"),
            {*y, departament.nume});
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            Realizat r;
            r.eticheta = Eticheta(rs->field(0).value(), rs->field(1).value());
            r.luna = rs->field(2).value().toInt();
            r.numar = static_cast<int>(rs->field(3).value().toLongLong());
            out << r;
        }
        return out;
    }
    // Rows alike: the lines one by one, each kept only when it is the
    // department's, then grouped as the statement above groups them (the
    // first line of a group gives its label; a line without a type name
    // makes its group but is not counted).
    auto rs = db.openRecordset(QStringLiteral("select departament, cod_intern, denumire, poz_lista, month(data) "
                                              "From tbvm WHERE year(data)=? and rezultat='Admis' collate TARVEX "
                                              "and departament=? collate TARVEX order by nr_crt"),
                               {*y, departament.nume});
    std::map<CheieGrup, Realizat, GrupInainte> grupuri;
    for (int r = 0; r < rs->recordCount(); ++r) {
        const QVariant denumire = rs->valueAt(r, 2), pozLista = rs->valueAt(r, 3);
        if (!randuri.alDepartamentului(rs->valueAt(r, 0).toString(), rs->valueAt(r, 1), denumire, pozLista)) continue;
        const int luna = rs->valueAt(r, 4).toInt();
        auto [it, nou] = grupuri.try_emplace(CheieGrup{denumire, pozLista, luna});
        if (nou) {
            it->second.eticheta = Eticheta(denumire, pozLista);
            it->second.luna = luna;
        }
        if (!denumire.isNull()) ++it->second.numar;
    }
    for (const auto& [cheie, g] : grupuri) out << g;
    return out;
}

void CompleteazaRealizate(dao::Database& db, const QString& an, const Departament& departament, FlexGrid& tabel) {
    const QVector<Realizat> grupuri = Realizate(db, an, departament);
    for (int r = 2; r < tabel.Rows(); ++r)
        for (int m = 1; m <= 12; ++m) tabel.setTextMatrix(r, 2 * m + 1, QStringLiteral("0"));
    for (const Realizat& g : grupuri) {
        int gasit = -1;
        // A label read from a plan file holds the cedilla letters that
        // Windows-1250 keeps for Ș and Ț; the database may hold either form.
        const QString eticheta = Ansi::cedila(g.eticheta);
        for (int r = 2; r < tabel.Rows(); ++r) {
            if (Ansi::cedila(tabel.TextMatrix(r, 0)) == eticheta) {
                gasit = r;
                break;
            }
        }
        if (gasit < 0 || g.luna < 1 || g.luna > 12) {
            MsgBox(QStringLiteral("Nu gasesc denumirea '") + g.eticheta + QStringLiteral("'!"), vb::vbInformation,
                   QStringLiteral("Atentie..."));
            continue;
        }
        tabel.setTextMatrix(gasit, 2 * g.luna + 1, QString::number(g.numar));
    }
    for (int r = 2; r < tabel.Rows(); ++r) {
        long long suma = 0;
        for (int m = 1; m <= 12; ++m) {
            bool ok = false;
            const long long v = tabel.TextMatrix(r, 2 * m + 1).trimmed().toLongLong(&ok);
            if (ok) suma += v;
        }
        if (tabel.Cols() > 27) tabel.setTextMatrix(r, 27, QString::number(suma));
    }
}

void AfiseazaPlanificare(FlexGrid& tabel, const Plan& plan) {
    tabel.setRows(plan.randuri() + 2);
    prgAnual::AnulareImbinare(tabel);
    for (int i = 0; i < plan.randuri(); ++i) {
        const int r = i + 2;
        // The done counts belonged to the rows shown before: "Realiz" counts anew.
        for (int c = 3; c < tabel.Cols(); c += 2) tabel.setTextMatrix(r, c, QString());
        tabel.setTextMatrix(r, 0, plan.etichete.value(i));
        tabel.setTextMatrix(r, 1, QString::number(plan.matrice[i][0]));
        for (int j = 1; j <= 13; ++j) tabel.setTextMatrix(r, 2 * j, QString::number(plan.matrice[i][j]));
    }
}

}  // namespace planAnual

namespace prgAnual {

std::array<QString, 13> LuniAn;

void InitLuni() {
    LuniAn = {QStringLiteral("Ian "), QStringLiteral("Feb "), QStringLiteral("Mar "), QStringLiteral("Apr "),
              QStringLiteral("Mai "), QStringLiteral("Iun "), QStringLiteral("Iul "), QStringLiteral("Aug "),
              QStringLiteral("Sep "), QStringLiteral("Oct "), QStringLiteral("Noi "), QStringLiteral("Dec "),
              QStringLiteral("Total")};
}

void InitTabel(FlexGrid& grid, int rows, int cols) {
    grid.setRows(rows);
    grid.setCols(cols);
    grid.setMergeCells(flex::MergeFree);
    grid.setTextMatrix(0, 0, QStringLiteral("Den"));
    grid.setMergeCol(0, true);
    grid.setMergeRow(0, true);
    grid.setMergeRow(1, true);
    grid.setTextMatrix(0, 1, QStringLiteral("Scad "));
    int titlu = 0;
    for (int p = 2; p + 1 < cols && titlu < static_cast<int>(LuniAn.size()); p += 2, ++titlu)
        AntetLuna(grid, p, p + 1, LuniAn[static_cast<size_t>(titlu)]);
}

void AntetLuna(FlexGrid& grid, int p, int r, const QString& titlu) {
    grid.setTextMatrix(0, p, titlu);
    grid.setTextMatrix(0, r, titlu);
    grid.setCellAlignment(0, p, flex::AlignCenterCenter);
    grid.setMergeRow(0, true);
    grid.setMergeCol(p, true);
    grid.setMergeCol(r, true);
    grid.setCellAlignment(1, p, flex::AlignCenterCenter);
    grid.setCellAlignment(1, r, flex::AlignCenterCenter);
    grid.setTextMatrix(1, p, QStringLiteral("P"));
    grid.setTextMatrix(1, r, QStringLiteral("R"));
}

void LatimeEgala(FlexGrid& grid, int primaColoana) {
    if (grid.Cols() <= 0) return;
    const int tw = FlexGrid::twipsPerPixel();
    const int scroll = grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid);
    const int loc = std::max(0, grid.width() - 2 * grid.frameWidth() - scroll);
    // The labels' column keeps at most a quarter of the width.
    const int prima = grid.Cols() > 1 ? std::min(primaColoana / tw, loc / 4) : loc;
    grid.setColWidth(0, prima * tw);
    if (grid.Cols() == 1) return;
    // A column whose title stands alone (the due counts' "Scad ") is at least
    // as wide as its texts; the columns under a title shared by a pair take
    // equal shares of the rest, in whole pixels rounded down, so that the
    // last one (the totals) ends inside the grid.
    auto singur = [&grid](int c) {
        const QString t = grid.TextMatrix(0, c);
        return (c + 1 >= grid.Cols() || grid.TextMatrix(0, c + 1) != t) && grid.TextMatrix(0, c - 1) != t;
    };
    std::vector<int> necesar(static_cast<size_t>(grid.Cols()), 0);
    for (int c = 1; c < grid.Cols(); ++c) {
        if (!singur(c)) continue;
        int n = 0;
        for (int r = 0; r < grid.Rows(); ++r) n = std::max(n, grid.cellWidthPixels(r, c));
        necesar[static_cast<size_t>(c)] = n;
    }
    const int rest = loc - prima;
    std::vector<bool> proprie(static_cast<size_t>(grid.Cols()), false);
    int latime = 0;
    for (bool schimbat = true; schimbat;) {
        int luat = 0;
        int ramase = 0;
        for (int c = 1; c < grid.Cols(); ++c) {
            if (proprie[static_cast<size_t>(c)]) luat += necesar[static_cast<size_t>(c)];
            else ++ramase;
        }
        latime = ramase > 0 ? std::max(0, rest - luat) / ramase : 0;
        schimbat = false;
        for (int c = 1; c < grid.Cols(); ++c) {
            if (!proprie[static_cast<size_t>(c)] && necesar[static_cast<size_t>(c)] > latime) {
                proprie[static_cast<size_t>(c)] = true;
                schimbat = true;
            }
        }
    }
    for (int c = 1; c < grid.Cols(); ++c)
        grid.setColWidth(c, (proprie[static_cast<size_t>(c)] ? necesar[static_cast<size_t>(c)] : latime) * tw);
}

void AnulareImbinare(FlexGrid& grid) {
    for (int r = 2; r < grid.Rows(); ++r) grid.setMergeRow(r, false);
    for (int c = 0; c < grid.Cols(); ++c) grid.setMergeCol(c, false);
}

}  // namespace prgAnual

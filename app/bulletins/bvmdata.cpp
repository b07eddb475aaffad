#include "bulletins/bvmdata.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dao/dao.h"
#include "platform/runtime/basic.h"
#include "platform/runtime/textorder.h"
#include "register/registerlink.h"
#include "shell/module3.h"
#include "shell/valoricoloana.h"

namespace bvm {

QString CampAparat(int i) { return registerLink().pane(i % 10, 2 * (i / 10) + 1); }

Aparat AparatCurent() {
    Aparat a;
    bool cifra = false;
    const qint64 cheie = CampAparat(0).trimmed().toLongLong(&cifra);
    a.cheie = cifra && cheie > 0 ? cheie : 0;
    a.denumire = CampAparat(1);
    a.codIntern = CampAparat(2);
    a.pozLista = CampAparat(4);
    a.domeniu = CampAparat(5);
    a.clasa = CampAparat(6);
    a.incadrare = CampAparat(7);
    a.departament = CampAparat(8);
    a.utilizator = CampAparat(9);
    a.interval = CampAparat(10);
    a.rezultat = CampAparat(13);
    a.norma = CampAparat(17);
    a.pret = CampAparat(18);
    a.etalon = CampAparat(21);
    a.verificator = CampAparat(22);
    a.producator = CampAparat(25);
    a.client = CampAparat(29);
    return a;
}

QString Descriere(const QString& denumire, const QString& cod, const QString& interval, const QString& clasa,
                  const QString& producator) {
    return denumire + QStringLiteral("; ") + cod + QStringLiteral("; ") + interval + QStringLiteral("; ") +
           QStringLiteral("\r\n") + clasa + QStringLiteral("; ") + producator;
}

double Numar(const QString& text) { return Basic::readNumber(text).value_or(0.0); }

QString CostLinie(const QString& buc, const QString& pret) {
    const float b = static_cast<float>(Numar(buc));
    const float p = static_cast<float>(Numar(pret));
    return QString::number(Basic::roundToInteger(static_cast<double>(b * p)));
}

std::optional<qint64> Intreg(const QString& text) {
    const std::optional<double> n = Basic::readNumber(text);
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return static_cast<qint64>(Basic::roundToInteger(*n));
}

// ---- Stored lines ------------------------------------------------------------

namespace {
QDate data(const QVariant& v) { return Basic::toDate(v).value_or(QDate()); }
QVariant dataSauNull(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }
}  // namespace

Rand CitireRand(const dao::Recordset& rs) {
    Rand r;
    r.nrCrt = rs.field(QStringLiteral("Nr_crt")).value().toLongLong();
    r.numar = rs.field(QStringLiteral("Numar")).text();
    r.laborator = rs.field(QStringLiteral("Laborator")).text();
    r.autorizatie = rs.field(QStringLiteral("Autorizatie")).text();
    r.data = data(rs.field(QStringLiteral("Data")).value());
    r.departament = rs.field(QStringLiteral("Departament")).text();
    r.utilizator = rs.field(QStringLiteral("Utilizator")).text();
    r.client = rs.field(QStringLiteral("Client")).text();
    r.buc = rs.field(QStringLiteral("Buc")).value();
    r.denumire = rs.field(QStringLiteral("denumire")).text();
    r.codIntern = rs.field(QStringLiteral("cod_intern")).text();
    r.interval = rs.field(QStringLiteral("Interval")).text();
    r.clasa = rs.field(QStringLiteral("Clasa_precizie")).text();
    r.producator = rs.field(QStringLiteral("Producator")).text();
    r.nml = rs.field(QStringLiteral("NML")).text();
    r.etalon = rs.field(QStringLiteral("Etalon")).text();
    r.rezultat = rs.field(QStringLiteral("Rezultat")).text();
    r.valabilitate = rs.field(QStringLiteral("Valabilitate")).text();
    r.cost = rs.field(QStringLiteral("Cost")).value();
    r.sef = rs.field(QStringLiteral("Sef")).text();
    r.locVerif = rs.field(QStringLiteral("loc_verif")).value();
    r.verificator = rs.field(QStringLiteral("Verificator")).text();
    r.reprezentant = rs.field(QStringLiteral("Reprezentant")).text();
    r.dataPredare = data(rs.field(QStringLiteral("data_predare")).value());
    r.pozLista = rs.field(QStringLiteral("Poz_Lista")).text();
    return r;
}

namespace {
std::vector<Rand> citire(dao::Database& db, const QString& sql, const QVariantList& params) {
    std::vector<Rand> out;
    auto rs = db.openRecordset(sql, params);
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        out.push_back(CitireRand(*rs));
        // A number a tool stored as a blob is the text the lists give and the
        // bulletin opens by (valoriColoana::OctetiCitite): its own bytes in a UTF-8
        // file, but the text they spell in a UTF-16 one.
        if (rs->field(QStringLiteral("Numar")).value().typeId() == QMetaType::QByteArray) {
            const std::unique_ptr<dao::PreparedStatement> numar = db.prepare(
                QStringLiteral("SELECT %1 FROM TBVM WHERE Nr_crt = ?").arg(valoriColoana::OctetiCitite(db, QStringLiteral("Numar"))));
            numar->bind(1, out.back().nrCrt);
            if (numar->next()) out.back().numar = QString::fromUtf8(numar->text(0));
        }
    }
    return out;
}
}  // namespace

std::vector<Rand> CitireBuletin(dao::Database& db, const QString& numar) {
    const ConditieNumar c = NumarEgal(db, numar);
    return citire(db, QStringLiteral("SELECT * FROM ") + c.tabel + QStringLiteral(" WHERE ") + c.sql + QStringLiteral(" ORDER BY Nr_crt"),
                  c.params);
}

bool NumarExistent(dao::Database& db, const QString& numar) {
    const ConditieNumar c = NumarEgal(db, numar);
    return !db.scalar(QStringLiteral("SELECT Nr_crt FROM ") + c.tabel + QStringLiteral(" WHERE ") + c.sql, c.params).isNull();
}

bool LinieDinBuletin(dao::Database& db, qint64 nrCrt, const QString& numar) {
    const ConditieNumar c = NumarEgal(numar);
    return !db.scalar(QStringLiteral("SELECT Nr_crt FROM TBVM WHERE Nr_crt = ? AND ") + c.sql,
                      QVariantList{nrCrt} + c.params)
                .isNull();
}

RezultatStergere StergeLinie(dao::Database& db, qint64 nrCrt, const QString& numar) {
    RezultatStergere rez;
    dao::Transaction t = db.begin();
    rez.contorInainte = db.changeCounter();
    const qint64 versiune = db.dataVersion();
    numarBuletin::IndexareNumere(db);
    db.execute(QStringLiteral("DELETE FROM TBVM WHERE Nr_crt = ?"), {nrCrt});
    const ConditieNumar c = NumarEgal(db, numar);
    auto rs = db.openRecordset(QStringLiteral("SELECT Nr_crt, Numar, typeof(Numar) FROM ") + c.tabel + QStringLiteral(" WHERE ") +
                                   c.sql + QStringLiteral(" ORDER BY Nr_crt LIMIT 1"),
                               c.params);
    if (!rs->eof()) {
        rez.primaRamasa = rs->field(0).value().toLongLong();
        if (rs->field(2).text() == QLatin1String("text")) rez.numarPrimei = rs->field(1).text();
    }
    rs.reset();
    t.commit();
    rez.contorDupa = db.changeCounterOfOwnCommit(versiune);
    return rez;
}

namespace {
qsizetype pozitieNumar(const QStringList& numere, const QString& numar) {
    for (qsizetype i = 0; i < numere.size(); ++i)
        if (TextOrder::compare(numere[i], numar) == 0) return i;
    return -1;
}
}  // namespace

std::optional<numarBuletin::Numere> NumereDupaSalvare(numarBuletin::Numere numere, const QString& numar,
                                                      qint64 cheieNoua) {
    if (pozitieNumar(numere.numere, numar) >= 0) return numere;
    // A bulletin not listed gets its first line now: the line inserted.
    if (cheieNoua == 0 || (!numere.prime.empty() && numere.prime.back() >= cheieNoua)) return std::nullopt;
    numere.numere << numar;
    numere.prime.push_back(cheieNoua);
    return numere;
}

std::optional<numarBuletin::Numere> NumereDupaStergere(numarBuletin::Numere numere, const QString& numar,
                                                       qint64 sters, const RezultatStergere& ramas) {
    const qsizetype i = pozitieNumar(numere.numere, numar);
    if (ramas.primaRamasa && *ramas.primaRamasa < sters) return numere;
    if (i < 0) return ramas.primaRamasa ? std::nullopt : std::optional(numere);
    if (numere.prime[static_cast<size_t>(i)] != sters) return std::nullopt;
    numere.numere.removeAt(i);
    numere.prime.erase(numere.prime.begin() + i);
    if (!ramas.primaRamasa) return numere;
    // The first line deleted: the bulletin stands where its next line does,
    // written as that line writes it (a text a tool wrote with bytes that are
    // no UTF-8 is left to a reading again).
    if (!ramas.numarPrimei || ramas.numarPrimei->contains(QChar::ReplacementCharacter)) return std::nullopt;
    const auto loc = std::upper_bound(numere.prime.begin(), numere.prime.end(), *ramas.primaRamasa);
    const qsizetype j = loc - numere.prime.begin();
    numere.prime.insert(loc, *ramas.primaRamasa);
    numere.numere.insert(j, *ramas.numarPrimei);
    return numere;
}

// ---- Appending ---------------------------------------------------------------

QString RefuzAdaugare(const std::vector<Rand>& linii, const QString& cod, const QString& laborator) {
    if (linii.size() >= 500) return QStringLiteral("Nu se pot adauga intr-un Buletin mai mult de 500 aparate!");
    for (const Rand& r : linii)
        if (r.codIntern.compare(cod, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Aparatul exista deja in Buletinul selectat!");
    for (const Rand& r : linii)
        if (r.laborator != laborator)
            return QStringLiteral("Nu se pot genera Buletine pentru incadrari diferite!") + QStringLiteral("\r\n") +
                   QStringLiteral("Buletinul selectat apartine Laboratorului ") + r.laborator + QStringLiteral("!");
    return QString();
}

// ---- Queries -----------------------------------------------------------------

FelCamp Fel(const QString& c) {
    static const QStringList numerice = {"Buc", "Cost", "Total", "TVA", "Total_general", "Cost_total_cifre"};
    static const QStringList texte = {"Numar",      "Departament", "Utilizator",   "Client",         "Laborator",
                                      "NML",        "Etalon",      "Rezultat",     "Valabilitate",   "CEC",
                                      "Cont",       "Sef",         "Verificator",  "Reprezentant",   "BI",
                                      "Interval",   "Producator",  "Denumire",     "Clasa_precizie", "Valuta"};
    if (numerice.contains(c)) return FelCamp::Numeric;
    if (texte.contains(c)) return FelCamp::Text;
    if (c == QLatin1String("Data") || c == QLatin1String("Data_predare")) return FelCamp::Data;
    if (c == QLatin1String("Serie/nr.")) return FelCamp::Serie;
    return FelCamp::Niciunul;
}

namespace {
// Bulletin by bulletin, in the program's order of their numbers (as text,
// whatever a tool stored), each one's lines in Nr_crt order.
QString ordine() {
    return QStringLiteral(" ORDER BY %1 COLLATE TARVEX, Nr_crt").arg(QLatin1String(numarBuletin::kNumarText));
}
}  // namespace

Interogare ConditieInterogare(const QString& DenCamp, const QString& ValCamp, const QString& NrSQL) {
    Interogare q;
    q.camp = DenCamp;
    QString conditie;
    // The field's name comes from the fixed list above, never from the value.
    switch (Fel(DenCamp)) {
    case FelCamp::Numeric: {
        bool ok = false;
        const double v = Module3::InlocuireSir(ValCamp, QStringLiteral(","), QStringLiteral(".")).trimmed().toDouble(&ok);
        if (!ok) return q;
        conditie = DenCamp + QStringLiteral(" = ?");
        q.params << v;
        break;
    }
    case FelCamp::Text:
        if (DenCamp == QLatin1String("Numar")) {
            const ConditieNumar c = NumarEgal(ValCamp);
            conditie = c.sql;
            q.params << c.params;
            q.prinNumar = dao::textKeyIsExact(ValCamp);
            break;
        }
        // As text, whatever a tool stored (a blob as the text its bytes spell).
        conditie = valoriColoana::CaText(DenCamp) + QStringLiteral(" = ? COLLATE TARVEX");
        q.params << ValCamp;
        break;
    case FelCamp::Data: {
        const std::optional<QDate> d = Module3::DataSQL(ValCamp).isEmpty() ? std::nullopt : Basic::readDate(ValCamp);
        if (!d) return q;
        conditie = DenCamp + QStringLiteral(" = ?");
        q.params << *d;
        break;
    }
    case FelCamp::Serie:
        conditie = valoriColoana::CaText(QStringLiteral("Cod_intern")) + QStringLiteral(" = ? COLLATE TARVEX");
        q.params << ValCamp;
        break;
    case FelCamp::Niciunul: return q;
    }
    if (!NrSQL.isEmpty()) {
        const ConditieNumar c = NumarEgal(NrSQL);
        conditie += QStringLiteral(" AND ") + c.sql;
        q.params << c.params;
        q.prinNumar = q.prinNumar || dao::textKeyIsExact(NrSQL);
    }
    q.conditie = conditie;
    q.sql = QStringLiteral("SELECT * FROM TBVM WHERE ") + conditie + ordine();
    return q;
}

std::vector<Rand> Cautare(dao::Database& db, const Interogare& q) {
    if (q.sql.isEmpty()) return {};
    return citire(db, QStringLiteral("SELECT * FROM ") + TabelNumere(db, q.prinNumar) + QStringLiteral(" WHERE ") + q.conditie + ordine(),
                  q.params);
}

namespace {
bool ascii(std::string_view b) {
    return std::all_of(b.cbegin(), b.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The bulletins of the lines a search finds, as the program's comparison
// tells their numbers apart (Ş and ș, letter case), each listed as the
// first of its lines in the search's order writes its number: a line
// without a number before any other (the engine puts Null first; it
// compares as an empty number), then the lowest key. A search may find most
// of TBVM, a bulletin's lines mostly one after another: the lines are taken
// a run of one spelling at a time, each run's texts kept in one buffer,
// and the runs put in the program's order once, at the end, where those of
// one bulletin meet. No line or run costs an allocation of its own, and no
// table of numbers is looked up at random.
class BuletineGasite {
public:
    // Takes a line; false for a number a tool wrote in bytes that are no
    // text (no bulletin the program can open by its number).
    bool linie(std::string_view octeti, bool nul, qint64 cheie) {
        if (anteriorExista_ && nul == anteriorNul_ && (nul || octeti == anterior_)) {
            if (anteriorFaraText_) return false;
            Sir& s = siruri_.back();
            s.prima = std::min(s.prima, cheie);
            if (anteriorPrimul_) liniiPrimului_.emplace_back(!nul, cheie);
            return true;
        }
        anterior_.assign(octeti);
        anteriorExista_ = true;
        anteriorNul_ = nul;
        const bool doarAscii = ascii(octeti);
        anteriorFaraText_ = !doarAscii && !TextOrder::isText(octeti);
        if (anteriorFaraText_) return false;
        Sir s;
        s.ascii = doarAscii;
        s.nul = nul;
        s.prima = cheie;
        s.lungime = static_cast<uint32_t>(octeti.size());
        s.octeti = pastreaza(octeti);
        if (doarAscii) {
            s.cheie = static_cast<uint32_t>(text_.size());
            s.lungimeCheie = s.lungime;
            bool altfel = false;
            for (char c : octeti) altfel = altfel || (c >= 'A' && c <= 'Z');
            if (altfel) {
                for (char c : octeti) text_.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c);
            } else {
                s.cheie = s.octeti;  // most numbers are written as their folded form
            }
        }
        siruri_.push_back(s);
        const int i = static_cast<int>(siruri_.size()) - 1;
        // The first bulletin so far, and its lines.
        const int fata = primul_ < 0 ? -1 : compara(i, primul_);
        if (fata < 0) {
            primul_ = i;
            liniiPrimului_.clear();
        }
        anteriorPrimul_ = fata <= 0;
        if (anteriorPrimul_) liniiPrimului_.emplace_back(!nul, cheie);
        return true;
    }

    // The bulletins' numbers as listed, in the program's order.
    QStringList numere() {
        // Two numbers of ASCII alone whose folded forms differ in the first
        // sixteen bytes (most numbers are shorter) are told apart by those
        // bytes, read as two numbers.
        struct Loc {
            uint64_t inceput, urmare;
            int sir;
            bool ascii;
        };
        std::vector<Loc> ordine(siruri_.size());
        for (size_t i = 0; i < ordine.size(); ++i) {
            const Sir& s = siruri_[i];
            const std::string_view cheie = s.ascii ? vedere(s.cheie, s.lungimeCheie) : std::string_view();
            ordine[i] = {opt(cheie, 0), opt(cheie, 8), static_cast<int>(i), s.ascii};
        }
        // A bulletin's runs one after another, the one listed first.
        std::sort(ordine.begin(), ordine.end(), [this](const Loc& a, const Loc& b) {
            if (a.ascii && b.ascii && (a.inceput != b.inceput || a.urmare != b.urmare))
                return std::make_pair(a.inceput, a.urmare) < std::make_pair(b.inceput, b.urmare);
            if (const int c = compara(a.sir, b.sir)) return c < 0;
            const Sir &x = siruri_[static_cast<size_t>(a.sir)], &y = siruri_[static_cast<size_t>(b.sir)];
            return std::make_pair(!x.nul, x.prima) < std::make_pair(!y.nul, y.prima);
        });
        QStringList lista;
        lista.reserve(static_cast<qsizetype>(ordine.size()));
        int anterior = -1;
        for (const Loc& l : ordine) {
            if (anterior >= 0 && compara(anterior, l.sir) == 0) continue;
            anterior = l.sir;
            const Sir& s = siruri_[static_cast<size_t>(l.sir)];
            const char* octeti = text_.data() + s.octeti;
            const auto n = static_cast<qsizetype>(s.lungime);
            lista << (s.nul ? QString() : s.ascii ? QString::fromLatin1(octeti, n) : QString::fromUtf8(octeti, n));
        }
        return lista;
    }

    // The lines of the first bulletin in the program's order, as (has a
    // number, key), in the order they came.
    const std::vector<std::pair<bool, qint64>>& liniiPrimului() const { return liniiPrimului_; }

private:
    // Lines one after another with one spelling of a number (or none).
    struct Sir {
        uint32_t octeti = 0, lungime = 0;      // the spelling, in text_
        uint32_t cheie = 0, lungimeCheie = 0;  // folded, in text_, for one of ASCII alone
        bool ascii = false;
        bool nul = false;
        qint64 prima = 0;  // the lowest key
    };

    std::string_view vedere(uint32_t inceput, uint32_t lungime) const { return {text_.data() + inceput, lungime}; }
    // Eight bytes from `de` on, the first the highest (past the end, zero
    // bytes): such numbers are in the order of the bytes, equal where the
    // texts may still differ further on.
    static uint64_t opt(std::string_view s, size_t de) {
        uint64_t n = 0;
        for (size_t i = de; i < de + 8; ++i) n = (n << 8) | (i < s.size() ? static_cast<unsigned char>(s[i]) : 0u);
        return n;
    }
    uint32_t pastreaza(std::string_view s) {
        const auto inceput = static_cast<uint32_t>(text_.size());
        text_.append(s);
        return inceput;
    }

    // The program's order of two runs' numbers. Numbers of ASCII alone
    // compare as their folded forms do, byte for byte (SQLite's NOCASE).
    int compara(int a, int b) const {
        const Sir &x = siruri_[static_cast<size_t>(a)], &y = siruri_[static_cast<size_t>(b)];
        if (x.ascii && y.ascii) return vedere(x.cheie, x.lungimeCheie).compare(vedere(y.cheie, y.lungimeCheie));
        return TextOrder::compare(vedere(x.octeti, x.lungime), vedere(y.octeti, y.lungime));
    }

    std::vector<Sir> siruri_;
    std::string text_;      // every run's spelling (and folded form)
    std::string anterior_;  // the last line's spelling, and what it was
    bool anteriorExista_ = false, anteriorNul_ = false, anteriorFaraText_ = false;
    bool anteriorPrimul_ = false;  // the last run is of the first bulletin so far
    int primul_ = -1;  // the first run in the program's order so far
    std::vector<std::pair<bool, qint64>> liniiPrimului_;
};
}  // namespace

Gasite CautareBuletine(dao::Database& db, const Interogare& q) {
    Gasite g;
    if (q.sql.isEmpty()) return g;
    BuletineGasite buletine;
    // A line whose number a tool wrote in bytes that are no text belongs to
    // no bulletin the program can open by its number: it is left out, and
    // the user told how many.
    int omise = 0;
    // The number (as its bytes) and key of each line found, in no order and
    // none kept: a search may find most of TBVM, and the engine sorting
    // every line found by its number in the program's order, or a recordset
    // holding them all, costs more than the read itself. The numbers are put
    // in order here, each once, and only the first bulletin's lines are read
    // whole. The number is read as the UTF-8 bytes of the text a bulletin
    // opens by (valoriColoana::OctetiCitite): in a UTF-8 file as the engine holds
    // them (a blob's own bytes are its text there), no conversion asked of
    // the engine for each line; in a UTF-16 file, the text a blob's bytes
    // spell in the file's encoding.
    const std::unique_ptr<dao::PreparedStatement> randuri =
        db.prepare(QStringLiteral("SELECT %1, Nr_crt FROM ").arg(valoriColoana::OctetiCitite(db, QStringLiteral("Numar"))) +
                   TabelNumere(db, q.prinNumar) + QStringLiteral(" WHERE ") + q.conditie);
    randuri->bind(q.params);
    while (randuri->next()) {
        const QByteArrayView numar = randuri->text(0);
        if (!buletine.linie(std::string_view(numar.data(), static_cast<size_t>(numar.size())), numar.isNull(),
                            randuri->integer(1)))
            ++omise;
    }
    valoriColoana::AnuntaOmiseCautare(db, QStringLiteral("TBVM"), q.camp, QStringLiteral("Numar"), omise);
    g.numere = buletine.numere();
    if (g.numere.isEmpty()) return g;
    g.maiMulte = g.numere.size() > 1;
    // The first bulletin's lines whole, by their keys, in the search's order.
    std::vector<std::pair<bool, qint64>> liniiPrimului = buletine.liniiPrimului();
    std::sort(liniiPrimului.begin(), liniiPrimului.end());
    QVariantList chei;
    for (const auto& l : liniiPrimului) chei << l.second;
    // One key at a time: SQLite reads a row by its one key through the key
    // whatever a tool's statistics say, while a list of keys as long as the
    // table the statistics tell of (gathered on a new file) is answered by
    // reading the whole table.
    QHash<qint64, Rand> linii;
    for (const QVariant& k : chei)
        for (Rand& r : citire(db, QStringLiteral("SELECT * FROM TBVM WHERE Nr_crt = ?"), {k})) linii.insert(r.nrCrt, std::move(r));
    for (const QVariant& k : chei)
        if (linii.contains(k.toLongLong())) g.linii.push_back(linii.value(k.toLongLong()));
    // Taken away by another copy of the program in between: as if not found.
    if (g.linii.empty()) return Gasite{};
    return g;
}

// ---- Saving ----------------------------------------------------------------------

QDate UrmatoareaVerificare(const QDate& ultima, int luni) { return Basic::addMonths(ultima, luni); }

namespace {
// Text compared in the program's order; an empty text also finds Null.
const char* const kEgalText = "(%1 = ? COLLATE TARVEX OR (%1 IS NULL AND ? = ''))";

QVariant cheieDupaDenumire(dao::Database& db, const QString& tabel, const QString& denumire) {
    return db.scalar(QStringLiteral("SELECT * FROM %1 WHERE Denumire = ? COLLATE TARVEX").arg(tabel), {denumire});
}
}  // namespace

std::optional<AparatGasit> AparatLinie(dao::Database& db, const QString& denumire, const QString& pozLista,
                                       const QString& codIntern) {
    const QVariant tip = db.scalar(QStringLiteral("SELECT Tip_aparat FROM TTipuri WHERE ") +
                                       QString::fromLatin1(kEgalText).arg(QStringLiteral("Denumire")) +
                                       QStringLiteral(" AND ") +
                                       QString::fromLatin1(kEgalText).arg(QStringLiteral("Poz_Lista")),
                                   {denumire, denumire, pozLista, pozLista});
    if (tip.isNull()) return std::nullopt;
    // The engine finds the serial without regard to case; the serial as the
    // line writes it is the instrument meant.
    auto rs = db.openRecordset(
        QStringLiteral("SELECT Nr_crt, Cod_intern FROM TAparate WHERE Cod_intern = ? COLLATE TARVEX AND Tip_aparat = ? "
                       "ORDER BY Nr_crt"),
        {codIntern, tip});
    std::optional<AparatGasit> primul;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        const AparatGasit a{rs->field(0).value().toLongLong(), tip.toLongLong()};
        if (rs->field(1).text() == codIntern) return a;
        if (!primul) primul = a;
    }
    return primul;
}

std::optional<AparatGasit> AparatCheie(dao::Database& db, qint64 nrCrt) {
    auto rs = db.openRecordset(QStringLiteral("SELECT Nr_crt, Tip_aparat FROM TAparate WHERE Nr_crt = ?"), {nrCrt});
    if (rs->eof()) return std::nullopt;
    return AparatGasit{nrCrt, rs->field(1).value().toLongLong()};
}

RezultatSalvare Salveaza(dao::Database& db, const Salvare& s) {
    RezultatSalvare rez;
    dao::Transaction t = db.begin();
    rez.contorInainte = db.changeCounter();
    const qint64 versiune = db.dataVersion();
    // A file start-up could not bring over to the numbers' index is brought
    // now, before a line is written through it.
    numarBuletin::IndexareNumere(db);
    if (s.nou) {
        const Rand& r = *s.nou;
        db.execute(QStringLiteral("INSERT INTO TBVM (Numar, Laborator, Autorizatie, Data, Departament, Utilizator, "
                                  "Client, Buc, denumire, cod_intern, Interval, Clasa_precizie, Producator, NML, "
                                  "Etalon, Rezultat, Valabilitate, Cost, Sef, loc_verif, Verificator, Reprezentant, "
                                  "data_predare, Poz_Lista) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                  "?, ?, ?, ?, ?, ?, ?, ?)"),
                   {r.numar, r.laborator, r.autorizatie, dataSauNull(r.data), r.departament, r.utilizator, r.client,
                    r.buc, r.denumire, r.codIntern, r.interval, r.clasa, r.producator, r.nml, r.etalon, r.rezultat,
                    r.valabilitate, r.cost, r.sef, r.locVerif, r.verificator, r.reprezentant,
                    dataSauNull(r.dataPredare), r.pozLista});
        rez.cheieNoua = db.lastInsertId();
    }
    // The header, on every row of the bulletin.
    const ConditieNumar bulletin = NumarEgal(db, s.numar);
    rez.randuriRescrise = db.execute(
        QStringLiteral("UPDATE ") + bulletin.tabel + QStringLiteral(" SET Autorizatie = ?, Data = ?, Sef = ?, Verificator = ?, Reprezentant = ?, "
                       "data_predare = ?, loc_verif = ? WHERE ") + bulletin.sql,
        QVariantList{s.autorizatie, dataSauNull(s.data), s.sef, s.verificator, s.reprezentant,
                     dataSauNull(s.dataPredare), s.loc} + bulletin.params);
    // Each line's standards and result, on its own row.
    for (const LinieSalvata& l : s.linii) {
        const qint64 cheie = l.nrCrt != 0 ? l.nrCrt : rez.cheieNoua;
        if (cheie == 0) continue;
        db.execute(QStringLiteral("UPDATE TBVM SET Etalon = ?, Rezultat = ? WHERE Nr_crt = ? AND ") + bulletin.sql,
                   QVariantList{l.etalon, l.rezultat, cheie} + bulletin.params);
    }
    // The instruments.
    const QVariant verificator = cheieDupaDenumire(db, QStringLiteral("TVerificatori"), s.verificator);
    for (const LinieSalvata& l : s.linii) {
        // The line's own instrument when its key is known.
        const std::optional<AparatGasit> gasit = l.idAparat != 0 ? AparatCheie(db, l.idAparat)
                                                                 : AparatLinie(db, l.denumire, l.pozLista, l.codIntern);
        rez.tipuri.push_back(gasit ? gasit->tip : 0);
        if (!gasit) continue;
        const QVariant interval = db.scalar(
            QStringLiteral("SELECT Interval_verificare_etalonare FROM TAparate WHERE Nr_crt = ?"), {gasit->nrCrt});
        int luni = 12;
        if (!interval.isNull()) {
            const QVariant n = db.scalar(QStringLiteral("SELECT [Numar luni] FROM [TInterval verificare] WHERE "
                                                        "Interval_verificare_etalonare = ?"),
                                         {interval});
            if (!n.isNull()) luni = n.toInt();
        }
        QString set = QStringLiteral("Ultima_verificare = ?, Urmatoarea_verificare = ?, Etalon_folosit = ?, "
                                     "Certificat_nr = ?");
        QVariantList params{dataSauNull(s.data), dataSauNull(UrmatoareaVerificare(s.data, luni)), l.etalon, s.numar};
        if (!verificator.isNull()) {
            set += QStringLiteral(", Verificator = ?");
            params << verificator;
        }
        const QVariant rezultat = cheieDupaDenumire(db, QStringLiteral("TRezultate"), l.rezultat);
        if (!rezultat.isNull()) {
            set += QStringLiteral(", Rezultat_verificare = ?");
            params << rezultat;
        }
        params << gasit->nrCrt;
        db.execute(QStringLiteral("UPDATE TAparate SET ") + set + QStringLiteral(" WHERE Nr_crt = ?"), params);
        ++rez.aparateActualizate;
    }
    t.commit();
    rez.contorDupa = db.changeCounterOfOwnCommit(versiune);
    return rez;
}

}  // namespace bvm

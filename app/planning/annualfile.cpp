#include "planning/annualfile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <limits>

#include "platform/runtime/ansi.h"
#include "platform/runtime/basic.h"
#include "platform/runtime/filewriter.h"

namespace planAnual {

namespace {
void seteaza(QString* eroare, const QString& text) {
    if (eroare) *eroare = text;
}

QString numeFisier(const QString& cale) { return QFileInfo(cale).fileName(); }

std::optional<QByteArray> citire(const QString& cale, QString* eroare) {
    QFile f(cale);
    if (!f.exists()) {
        seteaza(eroare, Basic::descriereEroare(53) + QStringLiteral(" (%1)").arg(numeFisier(cale)));
        return std::nullopt;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        seteaza(eroare, Basic::descriereEroare(75) + QStringLiteral(" (%1)").arg(numeFisier(cale)));
        return std::nullopt;
    }
    const QByteArray octeti = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        seteaza(eroare, Basic::descriereEroare(57) + QStringLiteral(" (%1)").arg(numeFisier(cale)));
        return std::nullopt;
    }
    return octeti;
}

// The mark that ends a label file the program writes: the SHA-1 of the
// plan file's bytes, "[plan <40 hex digits>]" on a line of its own.
constexpr qsizetype kLungimeSemn = 6 + 40 + 1;

QByteArray semn(const QByteArray& octetiPlan) {
    return "[plan " + QCryptographicHash::hash(octetiPlan, QCryptographicHash::Sha1).toHex() + "]";
}

bool esteSemn(const QString& linie) {
    if (linie.size() != kLungimeSemn || !linie.startsWith(QStringLiteral("[plan ")) || !linie.endsWith(u']'))
        return false;
    for (qsizetype i = 6; i < kLungimeSemn - 1; ++i) {
        const QChar c = linie[i];
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    }
    return true;
}

// The lines of a text file as the Basic Line Input read them: each ends at
// CR LF (a lone CR or LF too); a last line without its end counts.
QStringList linii(const QByteArray& octeti) {
    QStringList out;
    QByteArray linie;
    for (qsizetype i = 0; i < octeti.size(); ++i) {
        const char c = octeti[i];
        if (c == '\r' || c == '\n') {
            out << Ansi::decode(linie);
            linie.clear();
            if (c == '\r' && i + 1 < octeti.size() && octeti[i + 1] == '\n') ++i;
        } else {
            linie += c;
        }
    }
    if (!linie.isEmpty()) out << Ansi::decode(linie);
    return out;
}
}  // namespace

QString CaleEtichete(const QString& calePlan) {
    if (calePlan.size() <= 2) return {};
    const QString cale = calePlan.left(calePlan.size() - 2);
    // Beside the plan file, never its folder or another folder.
    const QFileInfo plan(calePlan), etichete(cale);
    if (etichete.fileName().isEmpty() || plan.absolutePath() != etichete.absolutePath()) return {};
    return cale;
}

QByteArray OctetiPlan(const Plan& plan) {
    QByteArray out(plan.randuri() * kLungimeInregistrare, '\0');
    for (int i = 0; i < plan.randuri(); ++i)
        for (int c = 0; c < kColoaneMatrice; ++c)
            qToLittleEndian<int16_t>(plan.matrice[i][static_cast<size_t>(c)],
                                     out.data() + i * kLungimeInregistrare + 2 * c);
    return out;
}

QByteArray OctetiEtichete(const Plan& plan) {
    QByteArray out;
    for (const QString& e : plan.etichete) out += Ansi::encode(e) + "\r\n";
    return out + semn(OctetiPlan(plan)) + "\r\n";
}

namespace {
// What became of one file of a save that failed: "x.pln a ramas neschimbat".
QString soarta(const QString& cale, bool existase) {
    return numeFisier(cale) + (existase ? QStringLiteral(" a ramas neschimbat") : QStringLiteral(" nu a fost creat"));
}
}  // namespace

bool SalvarePlan(const QString& calePlan, const Plan& plan, QString* eroare) {
    const QString caleEtichete = CaleEtichete(calePlan);
    if (caleEtichete.isEmpty()) {
        seteaza(eroare, Basic::descriereEroare(52) + QStringLiteral(" (%1)").arg(numeFisier(calePlan)));
        return false;
    }
    const bool planExista = QFileInfo(calePlan).isFile();
    const bool eticheteExista = QFileInfo(caleEtichete).isFile();
    // Both files are written whole before either replaces its old one, the
    // labels first: a save stopped between the two leaves new labels marked
    // for a plan file that is not there, which no load takes.
    QStringList scrise;
    const auto e =
        FileWriter::writeTogether({{caleEtichete, OctetiEtichete(plan)}, {calePlan, OctetiPlan(plan)}}, &scrise);
    if (!e) return true;
    const QString motiv =
        QStringLiteral("fisierul ") + numeFisier(e->path) + QStringLiteral(" nu a putut fi scris (") + e->description + u')';
    if (scrise.isEmpty()) {
        seteaza(eroare, QStringLiteral("Planificarea nu a fost salvata: ") + motiv + QStringLiteral(". Fisierul ") +
                            soarta(calePlan, planExista) + QStringLiteral(", fisierul ") +
                            soarta(caleEtichete, eticheteExista) + u'.');
    } else {
        seteaza(eroare, QStringLiteral("Planificarea a fost salvata numai in parte: fisierul de etichete ") +
                            numeFisier(caleEtichete) + QStringLiteral(" a fost scris, dar ") + motiv + QStringLiteral(" si ") +
                            (planExista ? QStringLiteral("a ramas cel anterior") : QStringLiteral("nu a fost creat")) +
                            QStringLiteral(". Etichetele nu mai sunt ale fisierului ") + numeFisier(calePlan) +
                            QStringLiteral(": salvati din nou planificarea."));
    }
    return false;
}

std::optional<Plan> CitirePlan(const QString& calePlan, QString* eroare) {
    const auto octeti = citire(calePlan, eroare);
    if (!octeti) return std::nullopt;
    if (octeti->isEmpty()) {
        seteaza(eroare, Basic::descriereEroare(62) + QStringLiteral(" (%1)").arg(numeFisier(calePlan)));
        return std::nullopt;
    }
    if (octeti->size() % kLungimeInregistrare != 0) {
        seteaza(eroare, Basic::descriereEroare(59) + QStringLiteral(" (%1)").arg(numeFisier(calePlan)));
        return std::nullopt;
    }
    const QString caleEtichete = CaleEtichete(calePlan);
    if (caleEtichete.isEmpty()) {
        seteaza(eroare, Basic::descriereEroare(52) + QStringLiteral(" (%1)").arg(numeFisier(calePlan)));
        return std::nullopt;
    }
    const auto text = citire(caleEtichete, eroare);
    if (!text) return std::nullopt;

    const int n = static_cast<int>(octeti->size() / kLungimeInregistrare);
    QStringList etichete = linii(*text);
    // The program ends every line with its line end: a last line without
    // one is a file cut short, and its label may be cut too.
    if (!text->isEmpty() && !text->endsWith('\n') && !text->endsWith('\r')) {
        seteaza(eroare, QStringLiteral("Fisierul %1 se termina inainte de sfarsitul ultimului rand (\"%2\")")
                            .arg(numeFisier(caleEtichete), etichete.value(etichete.size() - 1)));
        return std::nullopt;
    }
    // Labels the program wrote end with the mark of their plan file: those
    // of another save (one stopped between its two files, a plan file
    // copied without them) are never taken.
    if (!etichete.isEmpty() && esteSemn(etichete.back())) {
        if (etichete.back().toLatin1() != semn(*octeti)) {
            seteaza(eroare, QStringLiteral("Etichetele din fisierul %1 nu sunt ale planificarii din fisierul %2: sunt "
                                           "de la alta salvare (intrerupta sau cu alt fisier de planificare). "
                                           "Salvati din nou planificarea.")
                                .arg(numeFisier(caleEtichete), numeFisier(calePlan)));
            return std::nullopt;
        }
        etichete.removeLast();
    }
    if (etichete.isEmpty()) {
        seteaza(eroare, Basic::descriereEroare(62) + QStringLiteral(" (%1)").arg(numeFisier(caleEtichete)));
        return std::nullopt;
    }
    if (etichete.size() > n) {
        seteaza(eroare, Basic::descriereEroare(9) + QStringLiteral(" (%1)").arg(numeFisier(caleEtichete)));
        return std::nullopt;
    }
    Plan plan;
    plan.matrice.fill(RandPlan{}, n);
    plan.etichete = QStringList(n, QString());
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < kColoaneMatrice; ++c)
            plan.matrice[i][static_cast<size_t>(c)] =
                qFromLittleEndian<int16_t>(octeti->constData() + i * kLungimeInregistrare + 2 * c);
    for (int i = 0; i < etichete.size(); ++i) plan.etichete[i] = etichete[i];
    if (const QString motiv = NumereGresite(plan); !motiv.isEmpty()) {
        seteaza(eroare, QStringLiteral("Fisierul %1 este deteriorat: %2").arg(numeFisier(calePlan), motiv));
        return std::nullopt;
    }
    return plan;
}

QString NumereGresite(const Plan& plan) {
    static const char* const coloane[] = {"scadente", "Ian", "Feb", "Mar", "Apr", "Mai", "Iun",
                                          "Iul",      "Aug", "Sep", "Oct", "Noi", "Dec", "total"};
    constexpr int kTotal = 13;
    for (int i = 0; i < plan.randuri(); ++i) {
        const RandPlan& r = plan.matrice[i];
        const QString rand = QStringLiteral("randul %1 (%2)").arg(i + 1).arg(plan.etichete.value(i));
        for (int c = 0; c <= kTotal; ++c)
            if (r[static_cast<size_t>(c)] < 0)
                return rand + QStringLiteral(" are numarul negativ %1 la %2.")
                                  .arg(r[static_cast<size_t>(c)])
                                  .arg(QString::fromLatin1(coloane[c]));
        // The computation keeps every count at the 16-bit limit it reaches:
        // the total is the sum of the months, or the limit when the sum
        // passes it.
        long long suma = 0;
        for (int m = 1; m <= 12; ++m) suma += r[static_cast<size_t>(m)];
        const long long total = std::min<long long>(suma, std::numeric_limits<int16_t>::max());
        if (r[kTotal] != total)
            return rand + QStringLiteral(" are totalul %1, dar lunile lui insumeaza %2.").arg(r[kTotal]).arg(suma);
    }
    return {};
}

}  // namespace planAnual

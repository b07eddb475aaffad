#include "planning/annualfile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "platform/runtime/ansi.h"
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
        seteaza(eroare, QStringLiteral("File not found (%1)").arg(numeFisier(cale)));
        return std::nullopt;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        seteaza(eroare, QStringLiteral("Path/File access error (%1)").arg(numeFisier(cale)));
        return std::nullopt;
    }
    const QByteArray octeti = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        seteaza(eroare, QStringLiteral("Device I/O error (%1)").arg(numeFisier(cale)));
        return std::nullopt;
    }
    return octeti;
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
    return out;
}

bool SalvarePlan(const QString& calePlan, const Plan& plan, QString* eroare) {
    const QString caleEtichete = CaleEtichete(calePlan);
    if (caleEtichete.isEmpty()) {
        seteaza(eroare, QStringLiteral("Bad file name or number (%1)").arg(numeFisier(calePlan)));
        return false;
    }
    // Both files are written whole before either replaces its old one.
    if (const auto e = FileWriter::writeTogether({{calePlan, OctetiPlan(plan)}, {caleEtichete, OctetiEtichete(plan)}})) {
        seteaza(eroare, e->message());
        return false;
    }
    return true;
}

std::optional<Plan> CitirePlan(const QString& calePlan, QString* eroare) {
    const auto octeti = citire(calePlan, eroare);
    if (!octeti) return std::nullopt;
    if (octeti->isEmpty()) {
        seteaza(eroare, QStringLiteral("Input past end of file (%1)").arg(numeFisier(calePlan)));
        return std::nullopt;
    }
    if (octeti->size() % kLungimeInregistrare != 0) {
        seteaza(eroare, QStringLiteral("Bad record length (%1)").arg(numeFisier(calePlan)));
        return std::nullopt;
    }
    const QString caleEtichete = CaleEtichete(calePlan);
    if (caleEtichete.isEmpty()) {
        seteaza(eroare, QStringLiteral("Bad file name or number (%1)").arg(numeFisier(calePlan)));
        return std::nullopt;
    }
    const auto text = citire(caleEtichete, eroare);
    if (!text) return std::nullopt;

    const int n = static_cast<int>(octeti->size() / kLungimeInregistrare);
    const QStringList etichete = linii(*text);
    if (etichete.isEmpty()) {
        seteaza(eroare, QStringLiteral("Input past end of file (%1)").arg(numeFisier(caleEtichete)));
        return std::nullopt;
    }
    if (etichete.size() > n) {
        seteaza(eroare, QStringLiteral("Subscript out of range (%1)").arg(numeFisier(caleEtichete)));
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
    return plan;
}

}  // namespace planAnual

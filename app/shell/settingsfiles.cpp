#include "shell/settingsfiles.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <optional>

#include "platform/runtime/filewriter.h"
#include "platform/runtime/programfolder.h"
#include "platform/ui/msgbox.h"
#include "shell/quotedtext.h"
#include "shell/windowkit.h"

namespace Module2 {

namespace {

// What to do about a settings file start-up could not write, and what the
// program does meanwhile (`intre`): the line under the failure in its box.
QString ceFaceti(const FileWriter::Failure& e, const QString& intre) {
    return e.remedy + QStringLiteral(" si porniti din nou programul; ") + intre;
}

// A settings file whose text is not read as the laboratory wrote it (an
// encoding no editor's text has, a control character in an item): one box
// naming the file, why, how to save it, and what the program does meanwhile.
// The file stays as it is, for the laboratory to save again.
void textNecitit(const QString& cale, const QString& motiv, const QString& intre) {
    MsgBox(QStringLiteral("Fisierul ") + QDir::toNativeSeparators(cale) + QStringLiteral(" nu poate fi citit: ") + motiv +
               QLatin1Char('.') + vb::vbCrLf +
               QStringLiteral("Salvati fisierul ca text (UTF-8, UTF-16 sau Windows-1250) si porniti din nou programul.") +
               vb::vbCrLf + intre,
           vb::vbExclamation, QStringLiteral("Atentie..."));
}

const QString kCodificareNecunoscuta =
    QStringLiteral("este salvat intr-o codificare pe care programul nu o citeste (contine octeti nuli)");

std::optional<int16_t> flagFrom(const QString& item) {
    bool ok = false;
    const int value = item.trimmed().toInt(&ok);
    if (!ok || value < INT16_MIN || value > INT16_MAX) return std::nullopt;
    return static_cast<int16_t>(value);
}

}  // namespace

void CitireCoduri() {
    const QString path = ProgramFolder::file(QStringLiteral("coduri.cfg"));
    if (const auto bytes = QuotedText::readFile(path)) {
        QuotedText::Reader reader(*bytes, QuotedText::Reader::Form::Hand);
        std::array<QString, 3> coduri;
        bool complete = true;
        for (int i = 0; i < 3 && complete; ++i) {
            const auto titlu = reader.next();
            const auto cod = titlu ? reader.next() : std::nullopt;
            // A code cut short by the end of the file is no code.
            if (!cod || !reader.whole()) complete = false;
            else coduri[i] = *cod;
        }
        const bool controlInCode = std::any_of(coduri.cbegin(), coduri.cend(), QuotedText::holdsControl);
        if (reader.unknownEncoding() || controlInCode) {
            // Not text the documents can print: the defaults meanwhile, the file kept.
            CoduriDocumente = {CodFisaImplicit, CodCertificatImplicit, CodRaportImplicit};
            textNecitit(path,
                        reader.unknownEncoding()
                            ? kCodificareNecunoscuta
                            : QStringLiteral("un cod contine caractere de control (un tab sau un caracter care nu se "
                                             "tipareste)"),
                        QStringLiteral("Pana atunci documentele poarta codurile implicite."));
            return;
        }
        if (complete) {
            CoduriDocumente = coduri;
            return;
        }
    }
    CoduriDocumente = {CodFisaImplicit, CodCertificatImplicit, CodRaportImplicit};
    QuotedText::Writer writer;
    writer.text(TitluFisa).text(CoduriDocumente[0]);
    writer.text(TitluCertificat).text(CoduriDocumente[1]);
    writer.text(TitluRaport).text(CoduriDocumente[2]);
    // When it cannot be written the defaults serve from memory, and the old file stays.
    if (const auto e = writer.save(path))
        windowkit::eroareScriere(
            *e, ceFaceti(*e, QStringLiteral("pana atunci documentele poarta codurile implicite.")));
}

int16_t CitireCaleSalvare() {
    const QString path = ProgramFolder::file(QStringLiteral("cale_salvare.cfg"));
    if (QFileInfo::exists(path)) {
        const auto bytes = QuotedText::readFile(path);
        QuotedText::Reader reader(bytes.value_or(QByteArray()), QuotedText::Reader::Form::Hand);
        // An item cut short by the end of the file counts as missing.
        auto flag = reader.next();
        if (!reader.whole()) flag.reset();
        auto cale = reader.next();
        // An item cut short, or an empty one, names no folder.
        if (!reader.whole() || (cale && cale->trimmed().isEmpty())) cale.reset();
        const bool control = (flag && QuotedText::holdsControl(*flag)) || (cale && QuotedText::holdsControl(*cale));
        if (reader.unknownEncoding() || control) {
            textNecitit(path,
                        reader.unknownEncoding()
                            ? kCodificareNecunoscuta
                            : QStringLiteral("indicatorul sau dosarul contine caractere de control (un tab sau un "
                                             "caracter care nu se tipareste)"),
                        QStringLiteral("Pana atunci calea de salvare este socotita cea implicita."));
            flag.reset();
            cale.reset();
        }
        const auto value = flag ? flagFrom(*flag) : std::nullopt;
        // Without its folder the file says nothing of the folder chosen:
        // the warning keeps showing, whatever the flag.
        CaleImplicita = cale ? value.value_or(1) : int16_t{1};
        CaleSalvare = cale.value_or(CaleSalvareImplicita);
        return CaleImplicita == 1 ? 1 : 0;
    }
    CaleImplicita = 1;
    CaleSalvare = CaleSalvareImplicita;
    QuotedText::Writer writer;
    writer.number(CaleImplicita).text(CaleSalvare);
    if (const auto e = writer.save(path))
        windowkit::eroareScriere(
            *e, ceFaceti(*e, QStringLiteral("programul il face atunci.")));
    return 1;
}

SetariRecord SetariDinOcteti(const QByteArray& bytes) {
    auto word = [&bytes](int index) -> int16_t {
        const int at = 2 * index;
        const auto lo = at < bytes.size() ? static_cast<uint8_t>(bytes[at]) : 0;
        const auto hi = at + 1 < bytes.size() ? static_cast<uint8_t>(bytes[at + 1]) : 0;
        return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
    };
    SetariRecord s;
    s.ZileLucru[0] = 0;
    for (int i = 1; i <= 7; ++i) s.ZileLucru[i] = word(i - 1);
    s.PlanificareAutomata = word(7);
    s.AfisareFunctionale = word(8);
    return s;
}

QByteArray OctetiDinSetari(const SetariRecord& s) {
    QByteArray bytes;
    auto put = [&bytes](int16_t v) {
        const auto u = static_cast<uint16_t>(v);
        bytes.append(static_cast<char>(u & 0xFF));
        bytes.append(static_cast<char>(u >> 8));
    };
    for (int i = 1; i <= 7; ++i) put(s.ZileLucru[i]);
    put(s.PlanificareAutomata);
    put(s.AfisareFunctionale);
    return bytes;
}

void CitireSetari() {
    const QString path = ProgramFolder::file(QStringLiteral("setari.cfg"));
    QFile file(path);
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) {
        Setari = SetariDinOcteti(file.read(18));
    } else {
        MsgBox(QStringLiteral("Fisierul de setari lipseste!") + vb::vbCrLf +
                   QStringLiteral("Va rugam sa configurati programul (meniul Actiuni-Optiuni)!"),
               vb::vbCritical, QStringLiteral("Eroare program..."));
        Setari = SetariRecord{};
        Setari.ZileLucru.fill(0);
        Setari.PlanificareAutomata = 0;
        Setari.AfisareFunctionale = -1;
    }
    OrderBy = QStringLiteral(" order by [");
}

std::optional<FileWriter::Failure> ScriereSetari() {
    const QString path = ProgramFolder::file(QStringLiteral("setari.cfg"));
    // Record 1 only: whatever a longer file holds after it stays.
    QByteArray bytes = OctetiDinSetari(Setari);
    if (QFile old(path); QFileInfo(path).isFile() && old.open(QIODevice::ReadOnly) && old.size() > 18) {
        old.seek(18);
        bytes.append(old.readAll());
    }
    return FileWriter::write(path, bytes);
}

NumeCitit CitireNume(const QByteArray& octeti) {
    NumeCitit r;
    QuotedText::Reader reader(octeti, QuotedText::Reader::Form::Hand);
    const std::optional<QString> nume = reader.next();
    if (!nume) {
        r.problema = QStringLiteral("fisierul este gol");
    } else if (!reader.whole()) {
        // A name cut short is not printed on the documents.
        r.problema = QStringLiteral("numele incepe cu ghilimele, dar nu are ghilimelele de inchidere pe aceeasi linie");
    } else if (nume->trimmed().isEmpty()) {
        r.problema = QStringLiteral("prima linie este goala");
    } else if (QuotedText::holdsControl(*nume)) {
        // Tabs, or the zero bytes of a file saved in an encoding it does not name.
        r.problema = QStringLiteral("numele contine caractere de control (un tab, sau un fisier salvat in alta "
                                    "codificare decat UTF-8, UTF-16 sau Windows-1250)");
    } else {
        r.nume = *nume;
        if (reader.leftOut() || (!reader.endedLine() && !reader.atEnd() && reader.next()))
            r.problema = QStringLiteral("dupa ghilimelele de inchidere, prima linie mai are text, care nu este citit");
    }
    return r;
}

void CitireNumeUnitate() {
    NumeUnitate.clear();
    // The data folder's own, else the one beside the program (one name for every data folder).
    const QString cale = ProgramFolder::shippedFile(QStringLiteral("unitate.cfg"));
    const auto octeti = QuotedText::readFile(cale);
    // No file: no name, as a laboratory may choose.
    if (!octeti) return;
    const NumeCitit citit = CitireNume(*octeti);
    NumeUnitate = citit.nume;
    if (citit.problema.isEmpty()) return;
    MsgBox(QStringLiteral("Fisierul ") + QDir::toNativeSeparators(cale) +
               QStringLiteral(" nu da numele unitatii asa cum este scris: ") + citit.problema + QLatin1Char('.') +
               vb::vbCrLf +
               QStringLiteral("Scrieti pe prima linie a fisierului numele intreg al unitatii, fie intre ghilimele "
                              "(\"Laboratorul de Metrologie SC Exemplu SA\"), fie fara ghilimele la inceputul liniei "
                              "(Laboratorul de Metrologie SC Exemplu SA, Str. Fabricii 3, Cluj-Napoca), salvati "
                              "fisierul ca text (UTF-8, UTF-16 sau Windows-1250) si porniti din nou programul.") +
               vb::vbCrLf +
               (citit.nume.isEmpty()
                    ? QStringLiteral("Pana atunci documentele se tiparesc fara numele unitatii.")
                    : QStringLiteral("Pana atunci documentele poarta numele \"") + citit.nume + QStringLiteral("\".")),
           vb::vbExclamation, QStringLiteral("Atentie..."));
}

}  // namespace Module2

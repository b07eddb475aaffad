#pragma once
// The settings files beside the program, as start-up reads them:
//   coduri.cfg        the document codes (CoduriDocumente), six quoted lines
//   cale_salvare.cfg  a flag and a save folder (CaleImplicita, CaleSalvare)
//   setari.cfg        the options record Setari, 18 bytes
//   unitate.cfg       the organisation's name (NumeUnitate), one quoted line;
//                     the data folder's, else the one beside the executable
// None of them ever stops the program: a missing or damaged file gives the
// defaults, and a file that is rewritten is replaced whole or not at all.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

#include "platform/runtime/filewriter.h"
#include "shell/globals.h"

namespace Module2 {

// The titles and default codes of coduri.cfg, in file order.
inline const QString TitluFisa = QStringLiteral("Fisa aparat");
inline const QString TitluCertificat = QStringLiteral("Certificat etalonare");
inline const QString TitluRaport = QStringLiteral("Raport testare metrologica");
inline const QString CodFisaImplicit = QStringLiteral("QM-7.6-01-1");
inline const QString CodCertificatImplicit = QStringLiteral("QM-7.6-04-8");
inline const QString CodRaportImplicit = QStringLiteral("QM-7.6-04-7");
// The default save folder of cale_salvare.cfg.
inline const QString CaleSalvareImplicita = QStringLiteral("c:\\");

// Fills CoduriDocumente from coduri.cfg. When the file is missing, short or
// unreadable, all three codes become the defaults and the file is written
// anew with the six lines (nothing is shown; when it cannot be written the
// defaults stay in memory only, the old file stays and the failure is shown).
// A file whose codes are no printable text (a control character, or bytes in
// an encoding no editor's text has) is told in one box naming the file and
// how to save it; the codes are the defaults meanwhile and the file stays.
void CitireCoduri();

// Fills CaleImplicita and CaleSalvare from cale_salvare.cfg; 1 when the flag
// is 1 (the default folder), else 0. A missing file is created with the flag
// 1 and "c:\" and gives 1 (a failure to create it is shown). A file whose
// first item is no 16-bit number, or whose folder item is missing, empty or
// cut short (no closing quote), is left as it is: the flag is taken as 1 (so
// the warning keeps showing, whatever flag it holds) and a missing folder
// as "c:\". A file whose items are no text (a control character, an
// encoding no editor's text has) is the same, and is told in one box that
// names the file and how to save it.
int16_t CitireCaleSalvare();

// Fills Setari from record 1 of setari.cfg (a file shorter than 18 bytes
// reads its missing bytes as 0) and sets OrderBy. When the file is missing
// or cannot be read: the error box, the defaults in memory (no weekday, no
// automatic planning, AfisareFunctionale -1); the file is not created.
void CitireSetari();

// Writes Setari as record 1 of setari.cfg (18 bytes), replacing the file
// whole; the failure when it cannot be written (the old file then stays as
// it was). For the options dialog.
std::optional<FileWriter::Failure> ScriereSetari();

// The organisation's name as unitate.cfg's bytes give it: the first item
// of the first line (quoted or not, in the encodings of the hand-written
// files), and what keeps it from being the name as written: an empty file,
// an empty first line, a quoted name without its closing quote or holding
// control characters (no name then), or text after the closing quote on
// the line, which is not read (the quoted part is the name).
struct NumeCitit {
    QString nume;
    QString problema;  // empty when the name is read as written
};
NumeCitit CitireNume(const QByteArray& octeti);

// NumeUnitate from unitate.cfg: the program folder's (the data folder's),
// else the one beside the executable; empty when neither exists. A file
// that gives no name, or not the name as written, is told in one box that
// names the file and what to write in it.
void CitireNumeUnitate();

// The 18-byte record and back (little-endian 16-bit integers; missing bytes read as 0).
SetariRecord SetariDinOcteti(const QByteArray& bytes);
QByteArray OctetiDinSetari(const SetariRecord& setari);

}  // namespace Module2

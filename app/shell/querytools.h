#pragma once
// The document query tools of the command bar's child bands "BVM", "BM",
// "BM2" and "CE": their starting contents, the check of a field chosen in a
// field list, and the gate through which the bar starts a new bulletin.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "platform/dao/dao.h"
#include "shell/globals.h"
#include "shell/numarbuletin.h"

namespace Module3 {

// "Existent" filled with the distinct bulletin numbers (disabled when there
// is none), "Numar" added to the bulletin field list, the number list hidden.
void InitInterogareBVM();
// "Numar" added to the field lists of "BM" and "BM2", their number lists hidden.
void InitInterogareBM();
// "Numar" added to the field list of "CE", its number list hidden.
void InitInterogareCE();
// A new bulletin for the current instrument, only from the instrument register.
void GenerareBVMAparat();

// The document table a field list (402, 1001, 1005, 1031) looks up; "" for another tool.
QString TabelInterogare(int L);
// True when `camp` is a column of the table of field list L that the
// document's query compares: for the bulletins an entry of the list or a
// field the bulletin query knows ("Serie/nr." stands for the instrument's
// series), for the other documents any column. Only such a name, checked
// against the database's schema, ever reaches a document query; a typed
// name that is none is ignored.
bool CampInterogareAcceptat(int L, const QString& camp);

}  // namespace Module3

namespace Bara {
// The three set-ups above, in this order.
void InitializareInterogari();
// Start-up's way of doing the same, in two steps: the first starts reading
// the bulletin numbers on a thread of its own (a laboratory's years of
// bulletins take a while) and sets up everything else; the second, after the
// register window has loaded meanwhile, fills "Existent" with the numbers
// read (waiting for them if need be) and reports a failure to read them.
void InceputInitializareInterogari();
void SfarsitInitializareInterogari();

// The distinct bulletin numbers, as "SELECT DISTINCT Numar FROM TBVM" lists
// them (each once, as first written, in the order first written; those
// without a number left out), or the failure to read them. "Existent" and the
// values of the bulletin query's "Numar" are these.
struct NumereBuletine {
    QStringList numere;
    std::optional<dao::Error> eroare;
    QString baza;     // the database file they were read from
    int omise = 0;    // lines whose number a tool wrote in bytes that are no text
    // The file's change counter they were read at (dao::Database::changeCounter),
    // where it is known to be theirs.
    std::optional<quint32> contor;
    std::vector<qint64> prime;  // the first line of each number (numarBuletin::NumereBuletine)
};
// Tells the user once how many lines were left out of the numbers read
// (valoriColoana::AnuntaOmise); nothing when none was.
void AnuntaNumereOmise(const NumereBuletine& n);
NumereBuletine CitireNumereBuletine();
// Starts reading them on a thread of its own, so that other work (the
// register reloaded, a bulletin shown again, a message read) goes on
// meanwhile; NumereBuletineCitite() takes them.
void PornireCitireNumereBuletine();
// The numbers whose reading was started (waiting for them) while the file is
// as they were read from, else (none started, the file written since, or
// their counter unknown) read now.
NumereBuletine NumereBuletineCitite();
// Makes the numbers ready for the next write of the bulletin window while
// the user works on the bulletin it shows: unless a reading is under way, one
// starts on a thread of its own, which takes the numbers kept when the file
// is as they were kept (nothing is read) and else reads them and keeps them
// for the file as it now is. So a save after another copy's or another
// window's write finds them kept instead of reading them while the user waits.
void PregatireNumereBuletine();
// Waits for the reading under way, if any: what it read is kept for the
// file as it read it (RetineNumere), nothing else is done with it.
void IncheiereCitireNumere();
// The numbers shown where the program lists them: "Existent" (enabled when
// there is any; one number added at the end is added alone) and the values
// of the bulletin query's value tool while its field is "Numar".
void AfisareNumere(const QStringList& numere);
// "Existent" (403) filled again with them (NumereBuletineCitite), enabled
// when it lists any; a failure to read them leaves it empty, and is told
// unless `spuneEroarea` is false (the work before it told of the file).
// After a save, a deletion, a restore or a repair: the numbers kept for the
// file as it is serve, else they are read.
void ReumplereExistent(bool spuneEroarea = true);

// A search restricted to number `numar` of the number list of `document`
// (the tool of key `lista`) found nothing: when it was the search whose
// numbers the list holds (`camp`, `valoare` as last stored), that document
// no longer answers it (this window, another copy or a program deleted or
// changed its lines), and the number leaves the list, which stays what the
// search gives. Numbers are told apart as the program's comparison does.
void NumarNegasit(DocumentInterogat document, const char* lista, const QString& camp, const QString& valoare,
                  const QString& numar);

// The numbers last read or brought up to date are kept with the file's
// change counter they stand for: read again while the counter is the same,
// they are these (the file was not written meanwhile), so the list of a
// laboratory's years of bulletins is not read again whole for nothing.
// RetineNumere keeps them (nothing without a counter), NumereRetinute gives
// them for `baza` at `contor`, or nothing.
void RetineNumere(const QString& baza, std::optional<quint32> contor, const numarBuletin::Numere& numere);
std::optional<numarBuletin::Numere> NumereRetinute(const QString& baza, quint32 contor);
}  // namespace Bara

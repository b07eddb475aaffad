#pragma once
// The documents the record editor records straight from the instrument it
// modifies (menu "Rapoarte"): a verification bulletin line (TBVM), a repair
// (TBReparatii) and a calibration certificate (TBCE). The instrument itself
// is not saved and no document window opens.
#include <QDate>

#include "register/editorfields.h"

namespace dao {
class Database;
}

namespace editor {

enum class Document { Buletin = 1, Reparatie = 2, Certificat = 3 };

// The row writers, each in one transaction. scriereCertificat returns false
// (and writes nothing) when a certificate of that number already exists in
// the year of the last-verification date.
void scriereBuletin(dao::Database& db, const Valori& v, const QDate& azi);
void scriereReparatie(dao::Database& db, const Valori& v, qint64 idAparat);
bool scriereCertificat(dao::Database& db, const Valori& v);

// Validation, the question, then the row: frmEdit.GenerareBVM (1),
// GenerareReparatie (2), GenerareCertificat (3). True when a row was written.
bool GenerareDocument(Document d, const Valori& v);

}  // namespace editor

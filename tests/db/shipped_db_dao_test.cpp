// The shipped tarv7.mdb through the database layer, with the statements in
// the Jet forms the program writes.
#include <gtest/gtest.h>

#include "platform/dao/dao.h"
#include "shippeddb.h"

namespace {

class ShippedDbThroughDao : public ShippedDbTest {
protected:
    // A stored query's text with its ";" CR LF dropped, as the register does it.
    QString base(const QString& name) {
        QString text = db->queryDef(name).sql();
        text.chop(3);
        return text;
    }
    int count(const QString& sql) { return db->openRecordset(sql)->recordCount(); }
};

}  // namespace

TEST_F(ShippedDbThroughDao, StoredQueriesExtendedAsTheRegisterDoes) {
    auto pane = db->openRecordset(base(QStringLiteral("Query2")) + QStringLiteral(" WHERE TAparate.Nr_crt=1"));
    ASSERT_EQ(pane->recordCount(), 1);
    EXPECT_EQ(pane->fieldCount(), 33);
    EXPECT_EQ(pane->field(1).text(), QStringLiteral("Manometru"));
    EXPECT_EQ(pane->field(11).value(), QVariant(QDate(2024, 1, 15)));
    EXPECT_EQ(pane->field(12).value(), QVariant(QDate(2025, 1, 15)));
    EXPECT_EQ(pane->field(19).text(), QStringLiteral("Nu"));
    EXPECT_TRUE(pane->field(26).value().typeId() == QMetaType::QDate);

    const QString q3 = base(QStringLiteral("query3"));  // names without regard to case
    const QString clauses[] = {
        QStringLiteral(" ORDER By TAparate.Nr_crt"),
        QStringLiteral(" order by [tta].denumire collate TARVEX"),
        QStringLiteral(" order by [tta].poz_lista collate TARVEX"),
        QStringLiteral(" order by [TInterval verificare].denumire collate TARVEX"),
        QStringLiteral(" order by [Cod_intern] collate TARVEX"),
        QStringLiteral(" order by [Urmatoarea_verificare]"),
        QStringLiteral(" WHERE TAparate.Urmatoarea_verificare BETWEEN #1/1/2025# AND #12/31/2025# order by [Model] collate TARVEX"),
        QStringLiteral(" WHERE TAparate.Ultima_verificare BETWEEN #1/1/2024# AND #1/31/2024# AND TAparate.Stare_aparat = 1"
                       " ORDER By TAparate.Nr_crt"),
    };
    for (const QString& clause : clauses) {
        auto rs = db->openRecordset(q3 + clause);
        EXPECT_EQ(rs->fieldCount(), 18) << clause.toStdString();
        EXPECT_EQ(rs->recordCount(), 1) << clause.toStdString();
    }
    EXPECT_EQ(count(q3 + QStringLiteral(" WHERE TAparate.Urmatoarea_verificare BETWEEN #1/1/2026# AND #12/31/2026#")), 0);
}

TEST_F(ShippedDbThroughDao, WhatTheSummaryAndTheDocumentsRelyOn) {
    // The start-up summary's counts on 15 March 2024.
    EXPECT_EQ(count(QStringLiteral("select * from taparate where stare_aparat=1")), 1);
    EXPECT_EQ(count(QStringLiteral("select * from taparate where urmatoarea_verificare <= #3/15/2024# and stare_aparat=1")), 0);
    EXPECT_EQ(count(QStringLiteral("select * from taparate where urmatoarea_verificare < #4/15/2025# "
                                   "and urmatoarea_verificare >= #3/15/2024#")),
              1);
    EXPECT_EQ(count(QStringLiteral("select * from tscheduler where data = #3/15/2024#")), 0);
    // Text compares without regard to case.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM TRezultate WHERE Denumire = 'admis' COLLATE TARVEX")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM TEtalon WHERE Denumire = 'NU' COLLATE TARVEX")), 1);
    // Declared sizes reach the editor and the certificate window.
    auto rs = db->openRecordset(QStringLiteral("TAparate"));
    EXPECT_EQ(rs->field(QStringLiteral("Cod_intern")).size(), 50);
    EXPECT_EQ(rs->field(QStringLiteral("Observatii")).size(), 255);
    auto ce = db->openRecordset(QStringLiteral("SELECT * FROM TBCE"));
    EXPECT_EQ(ce->field(QStringLiteral("Conditii")).size(), 0);
    EXPECT_EQ(ce->field(QStringLiteral("Numar")).size(), 50);
    // Every form of a name reaches its table.
    for (const char* name : {"tScheduler", "TScheduler", "tscheduler", "TMetoda Verificare", "Tmetoda verificare"})
        EXPECT_TRUE(db->tableExists(QString::fromUtf8(name))) << name;
    EXPECT_FALSE(db->tableExists(QStringLiteral("TFin")));
    EXPECT_FALSE(db->tableExists(QStringLiteral("prgAnual")));
}

TEST_F(ShippedDbThroughDao, AddingAndCopyingAnInstrumentByPosition) {
    // The editor writes TAparate by position, column i being dictionary entry i + 1.
    auto rs = db->openRecordset(QStringLiteral("TAparate"));
    rs->moveFirst();
    std::vector<QVariant> row;
    for (int i = 0; i < rs->fieldCount(); ++i) row.push_back(rs->field(i).value());
    rs->addNew();
    for (int i = 1; i < rs->fieldCount(); ++i) rs->setValue(i, row[i]);
    rs->setValue(2, QStringLiteral("M-0002"));
    rs->update();
    EXPECT_EQ(rs->lastModified(), 2);
    // A new lookup row gets its key from the engine.
    auto tipuri = db->openRecordset(QStringLiteral("TTipuri"));
    tipuri->addNew();
    tipuri->setValue(1, QStringLiteral("Termometru"));
    tipuri->setValue(2, QStringLiteral("3.1"));
    tipuri->update();
    EXPECT_EQ(tipuri->lastModified(), 2);
    EXPECT_EQ(count(base(QStringLiteral("Query3")) + QStringLiteral(" ORDER By TAparate.Nr_crt")), 2);

    // The work tables are made and dropped again by the program.
    db->execute(QStringLiteral("SELECT Nr_crt AS nr, Cod_intern AS serie INTO prgAnual FROM TAparate"));
    EXPECT_TRUE(db->tableExists(QStringLiteral("prgAnual")));
    db->execute(QStringLiteral("DROP TABLE prgAnual;"));
    EXPECT_FALSE(db->tableExists(QStringLiteral("prgAnual")));
}

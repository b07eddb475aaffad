// The bare floor under a piece of the program's work: the same statements
// run straight through SQLite on one connection of their own (the program's
// Jet functions and text comparison registered), each stepped to its end
// with every column's text read, as the windows read them.
#pragma once
#include <QElapsedTimer>
#include <QString>
#include <QVariantList>

#include <sqlite3.h>

#include <vector>

#include "benchsupport.h"
#include "platform/dao/connection.h"

namespace benchkit {

struct Sql {
    QString jet;               // as the program writes it; translated as the program translates it
    QVariantList params = {};
    long long times = 1;       // run again with the same values (rows written one after another)
};

// Milliseconds of the statements of `recipe` run on the database at `path`.
inline double bareRecipe(const QString& path, const std::vector<Sql>& recipe) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    dao::registerJetFunctions(db);
    sqlite3_busy_timeout(db, 5000);
    std::vector<QByteArray> texts;
    for (const Sql& s : recipe) texts.push_back(dao::translateJet(s.jet).toUtf8());
    QElapsedTimer t;
    t.start();
    for (size_t i = 0; i < recipe.size(); ++i) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, texts[i].constData(), -1, &st, nullptr), db);
        for (int p = 0; p < recipe[i].params.size(); ++p) dao::bindValue(st, p + 1, recipe[i].params[p]);
        const int cols = sqlite3_column_count(st);
        for (long long k = 0; k < recipe[i].times; ++k) {
            int rc = 0;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                for (int c = 0; c < cols; ++c) sqlite3_column_text(st, c);
            check(rc, db);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    const double elapsed = ms(t);
    sqlite3_close(db);
    return elapsed;
}

}  // namespace benchkit

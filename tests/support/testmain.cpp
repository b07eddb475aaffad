// Runs every program test headless, in Romanian, on a pinned clock, with
// every statement the program prepares watched for texts compared under NOCASE.
#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

#include <cstdlib>

#include "collationwatch.h"
#include "platform/runtime/clock.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LC_ALL", "ro_RO.UTF-8", 1);
    setenv("LANG", "ro_RO.UTF-8", 1);
    unsetenv("TARVEX_TODAY");
    unsetenv("TARVEX_HOME");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Romanian, QLocale::Romania));
    Clock::set(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
    collationwatch::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

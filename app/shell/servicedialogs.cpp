/*
 * Keeps one process-wide record of queued answers, dialogs shown and dialogs left unanswered,
 * which every call to run() shares. run() notes each dialog's object name, then hands it the
 * oldest queued answer. With no answer left, a scripted run lists the dialog as unexpected and
 * never shows it, and any other run shows it modally. Whatever is still visible afterwards is
 * closed.
 */
#include "shell/servicedialogs.h"

#include <QGuiApplication>

#include <deque>
#include <optional>

namespace {
struct Script {
    std::deque<ServiceDialogs::Answer> answers;
    QStringList unexpected;
    QStringList shown;
    std::optional<bool> scripted;
};
// A function-local static, built on first use and shared by every caller.
Script& state() {
    static Script s;
    return s;
}
bool headless() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }
}  // namespace

void ServiceDialogs::script(Answer answer) { state().answers.push_back(std::move(answer)); }
std::size_t ServiceDialogs::pending() { return state().answers.size(); }
QStringList ServiceDialogs::unexpected() { return state().unexpected; }
QStringList ServiceDialogs::shown() { return state().shown; }
void ServiceDialogs::clearScript() {
    state().answers.clear();
    state().unexpected.clear();
    state().shown.clear();
}
void ServiceDialogs::setScripted(bool scripted) { state().scripted = scripted; }

void ServiceDialogs::run(QDialog& dialog) {
    Script& s = state();
    s.shown << dialog.objectName();
    if (!s.answers.empty()) {
        Answer answer = std::move(s.answers.front());
        s.answers.pop_front();
        dialog.show();
        answer(dialog);
    } else if (s.scripted.value_or(headless())) {
        s.unexpected << dialog.objectName();
    } else {
        dialog.exec();
    }
    // Whatever the answer left open is closed now, through the dialog's own close.
    if (dialog.isVisible()) dialog.close();
}

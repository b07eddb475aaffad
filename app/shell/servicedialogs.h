#pragma once
// How the splash, the start-up summary and the options dialog are shown
// modally. A person answers them when the program runs on a screen; tests
// (and any run without a user) answer them through script() instead. When
// the program runs headless, a dialog with no scripted answer is closed at
// once, as with its close button, so that start-up never waits for a user
// who is not there (the splash would otherwise wait for its 5 seconds).
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

namespace ServiceDialogs {
// An answer acts on the dialog as a user would (clicks, keys, the timer's
// tick); a dialog its answer leaves open counts as closed at once.
using Answer = std::function<void(QDialog&)>;
// Queues the answer for the next dialog shown through run().
void script(Answer answer);
// Answers still queued; dialogs shown with no answer (their object names),
// which were closed at once; every dialog shown (object names).
std::size_t pending();
QStringList unexpected();
QStringList shown();
void clearScript();
// Scripted: every dialog takes the next answer, and one without an answer
// is closed at once. Unset, this follows the platform: headless is scripted.
void setScripted(bool scripted);
// Shows the dialog modally, or runs the next answer on it. The dialog is
// closed (hidden, its close handler run) when this returns.
void run(QDialog& dialog);
}  // namespace ServiceDialogs

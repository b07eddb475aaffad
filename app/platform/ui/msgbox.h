#pragma once
// Message boxes in the shape of the Basic MsgBox: a text, buttons and icon
// added together, a title; the answer comes back. Every box of the program
// goes through MsgBox() so that tests can script and record them.
//
// The text is what the user reads, in Romanian: what happened and what to
// do. What only IT can use (the database engine's or the system's own words,
// in English) goes into the box's technical details, shown behind the
// "Detalii tehnice" button and never in the text.
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

namespace vb {
// Buttons.
constexpr int vbOKOnly = 0;
constexpr int vbOKCancel = 1;
constexpr int vbAbortRetryIgnore = 2;
constexpr int vbYesNoCancel = 3;
constexpr int vbYesNo = 4;
constexpr int vbRetryCancel = 5;
// Icons.
constexpr int vbCritical = 16;
constexpr int vbQuestion = 32;
constexpr int vbExclamation = 48;
constexpr int vbInformation = 64;
// Default button.
constexpr int vbDefaultButton1 = 0;
constexpr int vbDefaultButton2 = 256;
constexpr int vbDefaultButton3 = 512;
// Answers.
constexpr int vbOK = 1;
constexpr int vbCancel = 2;
constexpr int vbAbort = 3;
constexpr int vbRetry = 4;
constexpr int vbIgnore = 5;
constexpr int vbYes = 6;
constexpr int vbNo = 7;
// Line break inside message texts.
inline const QString vbCrLf = QStringLiteral("\r\n");

// The application's title, used when a box names no title of its own.
inline const QString AppTitle = QStringLiteral("Tarvex");
}  // namespace vb

struct MsgBoxCall {
    QString prompt;
    int buttons = 0;  // buttons + icon + default button, as passed
    QString title;    // the title shown (the application's title when none was given)
    QString details;  // the technical details, behind "Detalii tehnice" (none when empty)
    int answer = 0;

    int icon() const { return buttons & 0x70; }
    int buttonSet() const { return buttons & 0x0F; }
};

class MessageService {
public:
    virtual ~MessageService() = default;
    virtual int show(const MsgBoxCall& call) = 0;
};

// Shows `prompt` and returns the answer (vbOK, vbYes, ...); `details`, when
// not empty, is kept behind the box's "Detalii tehnice" button.
int MsgBox(const QString& prompt, int buttons = vb::vbOKOnly, const QString& title = QString(),
           const QString& details = QString());

// Replaces the service (tests install a ScriptedMessages); returns the previous one.
std::shared_ptr<MessageService> setMessageService(std::shared_ptr<MessageService> service);
std::shared_ptr<MessageService> messageService();

// The real boxes, on QMessageBox. Technical details are the box's detailed
// text, behind a button captioned "Detalii tehnice".
class QtMessageService : public MessageService {
public:
    int show(const MsgBoxCall& call) override;
};

// The caption of the button that shows a box's technical details, and of
// the same button once they are shown.
inline const QString DetaliiTehnice = QStringLiteral("Detalii tehnice");
inline const QString AscundeDetaliiTehnice = QStringLiteral("Ascunde detaliile tehnice");

// Scripted boxes for tests: every box is recorded (its technical details
// too); each is answered by the
// next expectation in the queue. A box that finds no expectation, or whose
// text does not match it, is recorded as unexpected and answered with the
// first button of its set.
class ScriptedMessages : public MessageService {
public:
    struct Expectation {
        QString text;        // expected prompt; empty matches any text
        int answer = vb::vbOK;
        bool contains = false;  // match by substring instead of the whole text
    };

    // Expects a box with exactly this text, answered with `answer`.
    ScriptedMessages& expect(const QString& text, int answer = vb::vbOK);
    // Expects a box whose text contains `part`.
    ScriptedMessages& expectContaining(const QString& part, int answer = vb::vbOK);
    // Expects any box.
    ScriptedMessages& expectAny(int answer = vb::vbOK);

    int show(const MsgBoxCall& call) override;

    const std::vector<MsgBoxCall>& shown() const { return shown_; }
    // Boxes that came with no expectation or did not match theirs.
    const QStringList& unexpected() const { return unexpected_; }
    // Expectations still waiting for their box.
    std::size_t pending() const { return queue_.size(); }
    void clear();

private:
    std::deque<Expectation> queue_;
    std::vector<MsgBoxCall> shown_;
    QStringList unexpected_;
};

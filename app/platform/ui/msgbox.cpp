/*
 * Shows Basic-style message boxes through one replaceable MessageService. MsgBox() packs its
 * arguments into a MsgBoxCall, putting in the application title when none is given, and passes it
 * to the current service. The Qt service splits the buttons value into icon, button set and
 * default button, and labels the buttons in Romanian. It also puts the technical details behind a
 * translated toggle. The scripted service answers from a queue of expectations and records every
 * call. Both services return a vb answer code.
 */
#include "platform/ui/msgbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTranslator>

namespace {
std::shared_ptr<MessageService>& current() {
    static std::shared_ptr<MessageService> service = std::make_shared<QtMessageService>();
    return service;
}

// The answer given when no expectation is left is the first button of the set. For example vbYesNo
// (4) gives vbYes, vbAbortRetryIgnore gives vbAbort, and vbOKCancel or an unknown set gives vbOK.
int firstAnswerOf(int buttonSet) {
    switch (buttonSet) {
        case vb::vbAbortRetryIgnore: return vb::vbAbort;
        case vb::vbYesNoCancel:
        case vb::vbYesNo: return vb::vbYes;
        case vb::vbRetryCancel: return vb::vbRetry;
        default: return vb::vbOK;
    }
}
// QMessageBox names the button of its detailed text through its own tr(),
// also when it measures the button: these are the captions here.
class CaptiiDetalii : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        // Only QMessageBox's two detail captions are translated. Any other text gets an empty
        // string, which leaves it untranslated here.
        if (!context || !sourceText || qstrcmp(context, "QMessageBox") != 0) return {};
        if (qstrcmp(sourceText, "Show Details...") == 0) return DetaliiTehnice;
        if (qstrcmp(sourceText, "Hide Details...") == 0) return AscundeDetaliiTehnice;
        return {};
    }
};

// It is installed once, on first need. The guarded pointer goes null when its owning application
// is destroyed, so a later application installs its own copy.
void instalareCaptiiDetalii() {
    static QPointer<QTranslator> captii;
    if (captii || !QCoreApplication::instance()) return;
    // Owned by the application, so that a new application gets its own.
    captii = new CaptiiDetalii;
    captii->setParent(QCoreApplication::instance());
    QCoreApplication::installTranslator(captii);
}
}  // namespace

int MsgBox(const QString& prompt, int buttons, const QString& title, const QString& details) {
    MsgBoxCall call;
    call.prompt = prompt;
    call.buttons = buttons;
    // The fallback title is filled in here, before any service sees the call, so scripted tests
    // record the title the user would see.
    call.title = title.isEmpty() ? vb::AppTitle : title;
    call.details = details;
    return current()->show(call);
}

std::shared_ptr<MessageService> setMessageService(std::shared_ptr<MessageService> service) {
    auto previous = current();
    current() = service ? std::move(service) : std::make_shared<QtMessageService>();
    return previous;
}

std::shared_ptr<MessageService> messageService() { return current(); }

int QtMessageService::show(const MsgBoxCall& call) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(call.title);
    QString text = call.prompt;
    // Basic texts break lines with CR LF (vbCrLf); they are changed to LF so each break shows as a
    // single new line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(text);
    switch (call.icon()) {
        case vb::vbCritical: box.setIcon(QMessageBox::Critical); break;
        case vb::vbQuestion: box.setIcon(QMessageBox::Question); break;
        case vb::vbExclamation: box.setIcon(QMessageBox::Warning); break;
        case vb::vbInformation: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
    }
    // Each Qt button is paired with the Basic answer it gives, kept in Basic's order, so the
    // default button can be chosen by its position.
    struct Choice { QMessageBox::StandardButton button; int answer; };
    std::vector<Choice> choices;
    switch (call.buttonSet()) {
        case vb::vbOKCancel: choices = {{QMessageBox::Ok, vb::vbOK}, {QMessageBox::Cancel, vb::vbCancel}}; break;
        case vb::vbAbortRetryIgnore:
            choices = {{QMessageBox::Abort, vb::vbAbort}, {QMessageBox::Retry, vb::vbRetry}, {QMessageBox::Ignore, vb::vbIgnore}};
            break;
        case vb::vbYesNoCancel:
            choices = {{QMessageBox::Yes, vb::vbYes}, {QMessageBox::No, vb::vbNo}, {QMessageBox::Cancel, vb::vbCancel}};
            break;
        case vb::vbYesNo: choices = {{QMessageBox::Yes, vb::vbYes}, {QMessageBox::No, vb::vbNo}}; break;
        case vb::vbRetryCancel: choices = {{QMessageBox::Retry, vb::vbRetry}, {QMessageBox::Cancel, vb::vbCancel}}; break;
        default: choices = {{QMessageBox::Ok, vb::vbOK}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const auto& c : choices) set |= c.button;
    box.setStandardButtons(set);
    // Bits 8 and 9 give the default's position. vbDefaultButton2 (256) gives index 1, which is No
    // in vbYesNo. vbDefaultButton3 in a two-button set is past the end and is ignored.
    const std::size_t defaultIndex = static_cast<std::size_t>((call.buttons >> 8) & 0x3);
    if (defaultIndex < choices.size()) box.setDefaultButton(choices[defaultIndex].button);
    // Buttons carry the Romanian words the users know.
    if (auto* b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("&Da"));
    if (auto* b = box.button(QMessageBox::No)) b->setText(QStringLiteral("&Nu"));
    if (auto* b = box.button(QMessageBox::Cancel)) b->setText(QStringLiteral("Renunta"));
    // The technical details stay folded until asked for.
    if (!call.details.isEmpty()) {
        // This runs before setDetailedText, because the box captions and measures its details
        // button through tr().
        instalareCaptiiDetalii();
        QString details = call.details;
        details.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        box.setDetailedText(details);
    }
    // exec() returns the standard button that was pressed, which is matched back to its Basic
    // answer.
    const int pressed = box.exec();
    for (const auto& c : choices)
        if (pressed == c.button) return c.answer;
    // Closed with Esc or the close box: Cancel or No where there is one, else OK.
    for (const auto& c : choices)
        if (c.answer == vb::vbCancel) return vb::vbCancel;
    for (const auto& c : choices)
        if (c.answer == vb::vbNo) return vb::vbNo;
    // If the set has no Cancel and no No, the first answer is used: vbOK, or vbAbort for
    // vbAbortRetryIgnore.
    return choices.front().answer;
}

ScriptedMessages& ScriptedMessages::expect(const QString& text, int answer) {
    queue_.push_back({text, answer, false});
    return *this;
}

ScriptedMessages& ScriptedMessages::expectContaining(const QString& part, int answer) {
    queue_.push_back({part, answer, true});
    return *this;
}

ScriptedMessages& ScriptedMessages::expectAny(int answer) {
    queue_.push_back({QString(), answer, true});
    return *this;
}

// Every call is recorded with the answer it got.
int ScriptedMessages::show(const MsgBoxCall& call) {
    MsgBoxCall recorded = call;
    if (queue_.empty()) {
        unexpected_ << call.prompt;
        recorded.answer = firstAnswerOf(call.buttonSet());
    } else {
        const Expectation e = queue_.front();
        // A mismatched box still uses up its expectation and takes its answer, so one wrong box
        // does not shift every later one.
        queue_.pop_front();
        const bool matches = e.contains ? call.prompt.contains(e.text) : call.prompt == e.text;
        if (!matches) unexpected_ << call.prompt;
        recorded.answer = e.answer;
    }
    shown_.push_back(recorded);
    return recorded.answer;
}

// Clears expectations, recorded boxes and mismatches together, ready for the next test.
void ScriptedMessages::clear() {
    queue_.clear();
    shown_.clear();
    unexpected_.clear();
}

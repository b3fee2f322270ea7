#pragma once

#include "base/dialogs.h"
#include "device/operationfeedback.h"
#include "lang/extratexts.h"

#include <QString>

// vocardctl writes its messages, log lines and progress to standard error, and
// only what a command produces (the port list) to standard output.
namespace CtlConsole {
void error(const QString &text); // one or more lines to standard error
void output(const QString &text); // one or more lines to standard output
// Why something could not be written to standard output; empty while all was.
QString outputFailure();
// The texts of the messages: the built-in English ones until the session has
// loaded the language of the settings or of --lang.
void setTexts(const ExtraTexts &texts);
QString text(ExtraTexts::Key key);
} // namespace CtlConsole

// The dialogs of the tool: a message is printed, a question is never asked. The
// only question (the register reset) is answered by --yes given up front; a
// choice is never made.
class CtlDialogs : public Dialogs {
public:
    void setAssumeYes(bool yes) { m_assumeYes = yes; }

    void message(const QString &text, const QString &title, Icon icon) override;
    bool askYesNo(const QString &text, const QString &title, Icon icon) override;
    // Printed with its choices; answered -1 (nothing is done), as no one is there to choose.
    int choose(const QString &text, const QString &title, Icon icon, const QStringList &choices,
        int defaultChoice) override;
    QString inputBox(
        const QString &prompt, const QString &title, const QString &defaultAnswer) override;
    std::optional<QString> openFile(const FileRequest &request) override;
    std::optional<QString> saveFile(const FileRequest &request) override;
    void beep() override { }

private:
    bool m_assumeYes = false;
};

// Log lines as they come; progress as a bar redrawn in place on a terminal, or a
// line at every tenth of the way when standard error is a file or a pipe.
class CtlFeedback : public OperationFeedback {
public:
    explicit CtlFeedback(bool terminal);

    void logLine(const QString &text) override;
    void progressStarted(int maximum) override;
    void progressChanged(int value) override;
    void progressEnded() override;

private:
    void clearBar();

    bool m_terminal;
    int m_maximum = 0;
    int m_shown = -1; // percent (bar) or tenth (lines) last shown
    bool m_barDrawn = false;
};

#pragma once

#include "base/dialogs.h"

#include <QQueue>
#include <QStringList>

// Answers every dialog from queues filled by the test and records what was shown.
// An unexpected dialog (empty queue) gets a cancel / No / empty answer.
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        QString kind; // "message", "question", "choice", "input", "open", "save"
        QString text; // message text or prompt (for files: the filter)
        QString title;
        Icon icon = Icon::None;
        QString extra; // input default answer; file folder + "|" + initial name
        QStringList choices; // a choice's buttons
        int defaultChoice = -1; // of a question: 0 Yes, 1 No
        Table table; // a choice's table, when it has one
    };

    QQueue<bool> yesNoAnswers;
    QQueue<QString> inputAnswers;
    // Indexes for choose(); -1 stands for Escape. Empty: Escape.
    QQueue<int> choiceAnswers;
    QQueue<std::optional<QString>> fileAnswers;
    QList<Shown> shown;
    int beeps = 0;

    void message(const QString &text, const QString &title, Icon icon) override
    {
        shown.append({ QStringLiteral("message"), text, title, icon, {}, {}, -1, {} });
    }
    bool askYesNo(const QString &text, const QString &title, Icon icon) override
    {
        shown.append({ QStringLiteral("question"), text, title, icon, {}, {}, 0, {} });
        return yesNoAnswers.isEmpty() ? false : yesNoAnswers.dequeue();
    }
    bool askYesNoDefaultNo(const QString &text, const QString &title, Icon icon) override
    {
        shown.append({ QStringLiteral("question"), text, title, icon, {}, {}, 1, {} });
        return yesNoAnswers.isEmpty() ? false : yesNoAnswers.dequeue();
    }
    int choose(const QString &text, const QString &title, Icon icon, const QStringList &choices,
        int defaultChoice) override
    {
        shown.append(
            { QStringLiteral("choice"), text, title, icon, {}, choices, defaultChoice, {} });
        return choiceAnswers.isEmpty() ? -1 : choiceAnswers.dequeue();
    }
    // Recorded as a "choice" whose text is the text and the question.
    int chooseWithTable(const QString &text, const Table &table, const QString &question,
        const QString &title, Icon icon, const QStringList &choices, int defaultChoice) override
    {
        shown.append({ QStringLiteral("choice"), text + QStringLiteral("\r\n\r\n") + question,
            title, icon, {}, choices, defaultChoice, table });
        return choiceAnswers.isEmpty() ? -1 : choiceAnswers.dequeue();
    }
    QString inputBox(
        const QString &prompt, const QString &title, const QString &defaultAnswer) override
    {
        shown.append(
            { QStringLiteral("input"), prompt, title, Icon::None, defaultAnswer, {}, -1, {} });
        return inputAnswers.isEmpty() ? QString() : inputAnswers.dequeue();
    }
    std::optional<QString> openFile(const FileRequest &r) override
    {
        shown.append({ QStringLiteral("open"), r.filter, r.title, Icon::None,
            r.folder + QLatin1Char('|') + r.initialName, {}, -1, {} });
        return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.dequeue();
    }
    std::optional<QString> saveFile(const FileRequest &r) override
    {
        shown.append({ QStringLiteral("save"), r.filter, r.title, Icon::None,
            r.folder + QLatin1Char('|') + r.initialName, {}, -1, {} });
        return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.dequeue();
    }
    std::optional<QString> openFolder(const FileRequest &r) override
    {
        shown.append(
            { QStringLiteral("folder"), r.filter, r.title, Icon::None, r.folder, {}, -1, {} });
        return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.dequeue();
    }
    void beep() override { ++beeps; }

    int count(const QString &kind) const
    {
        int n = 0;
        for (const Shown &s : shown)
            n += s.kind == kind;
        return n;
    }
};

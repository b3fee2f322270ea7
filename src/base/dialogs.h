#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Every modal dialog the system shows goes through this interface, so that tests
// can answer message boxes, questions, input boxes and file dialogs without a person.
class Dialogs {
public:
    enum class Icon { None, Information, Exclamation, Question, Critical };

    struct FileRequest {
        // Filter in the "description|pattern|description|pattern" form the
        // rights and export dialogs are specified with; the first choice is selected.
        QString filter;
        QString title;
        QString folder;
        QString initialName; // "*.tel" and the like: a pattern, not a name
    };

    virtual ~Dialogs() = default;

    virtual void message(const QString &text, const QString &title, Icon icon) = 0;
    // A Yes/No question; true only for Yes. Enter takes Yes.
    virtual bool askYesNo(const QString &text, const QString &title, Icon icon) = 0;
    // The same where Yes loses data for good: Enter takes No. A face that
    // has no default asks as above.
    virtual bool askYesNoDefaultNo(const QString &text, const QString &title, Icon icon)
    {
        return askYesNo(text, title, icon);
    }
    // A question with one button per choice, in order, the default one taken by
    // Enter; the index of the choice, or -1 when the box is closed or Escape
    // pressed. A face that cannot ask answers -1, which every caller takes as
    // "do nothing".
    virtual int choose(const QString &text, const QString &title, Icon icon,
        const QStringList &choices, int defaultChoice)
    {
        Q_UNUSED(text)
        Q_UNUSED(title)
        Q_UNUSED(icon)
        Q_UNUSED(choices)
        Q_UNUSED(defaultChoice)
        return -1;
    }
    // Rows of text under their headings, shown in a question.
    struct Table {
        QStringList headings;
        QList<QStringList> rows;
    };
    // choose() with a table between the text and the question: the table
    // scrolls when it is long, the buttons stay in view. A face without
    // tables shows the rows as lines of the text.
    virtual int chooseWithTable(const QString &text, const Table &table, const QString &question,
        const QString &title, Icon icon, const QStringList &choices, int defaultChoice)
    {
        QString all = text;
        for (const QStringList &row : table.rows) {
            QStringList cells;
            for (const QString &cell : row)
                if (!cell.isEmpty())
                    cells << cell;
            all += QStringLiteral("\r\n") + cells.join(QStringLiteral("; "));
        }
        return choose(
            all + QStringLiteral("\r\n\r\n") + question, title, icon, choices, defaultChoice);
    }
    // The text typed, or an empty text when the operator cancels.
    virtual QString inputBox(
        const QString &prompt, const QString &title, const QString &defaultAnswer)
        = 0;
    // The chosen path, or nothing when the operator cancels.
    virtual std::optional<QString> openFile(const FileRequest &request) = 0;
    virtual std::optional<QString> saveFile(const FileRequest &request) = 0;
    // Several files at once; a face that picks one file at a time gives one.
    virtual std::optional<QStringList> openFiles(const FileRequest &request)
    {
        const std::optional<QString> one = openFile(request);
        return one ? std::optional<QStringList>(QStringList { *one }) : std::nullopt;
    }
    // A folder (request.filter is not used); nothing when cancelled or where
    // the face cannot pick one.
    virtual std::optional<QString> openFolder(const FileRequest &request)
    {
        Q_UNUSED(request)
        return std::nullopt;
    }
    virtual void beep() = 0;
};

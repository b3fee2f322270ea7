#include "app/widgets/qtdialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon toMessageBoxIcon(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Information:
        return QMessageBox::Information;
    case Dialogs::Icon::Exclamation:
        return QMessageBox::Warning;
    case Dialogs::Icon::Question:
        return QMessageBox::Question;
    case Dialogs::Icon::Critical:
        return QMessageBox::Critical;
    case Dialogs::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Like the system's own message boxes: no title given, the application's name.
QString titleOrAppName(const QString &title)
{
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

// Texts arrive with CR LF line breaks, as the files and the word wrap make them.
QString shown(const QString &text)
{
    QString result = text;
    return result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// A box of choices none of which is "cancel" for Qt: Escape and the close
// button end it without a choice.
class CancelOnEscape : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = static_cast<QMessageBox *>(watched);
        const bool escape = event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel);
        if (escape || event->type() == QEvent::Close) {
            event->accept();
            box->reject();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

bool isPatternOnly(const QString &name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

void prepare(
    QFileDialog &dialog, const Dialogs::FileRequest &request, const QtDialogs::NameFilters &filters)
{
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    if (!filters.filters.isEmpty()) {
        dialog.setNameFilters(filters.filters);
        dialog.selectNameFilter(filters.filters.first());
    }
    if (!request.folder.isEmpty())
        dialog.setDirectory(request.folder);
    if (!request.initialName.isEmpty() && !isPatternOnly(request.initialName))
        dialog.selectFile(request.initialName);
}

} // namespace

QWidget *QtDialogs::dialogParent()
{
    QWidget *parent = QApplication::activeModalWidget();
    return parent ? parent : QApplication::activeWindow();
}

void QtDialogs::message(const QString &text, const QString &title, Icon icon)
{
    QMessageBox box(toMessageBoxIcon(icon), titleOrAppName(title), shown(text), QMessageBox::Ok,
        dialogParent());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtDialogs::askYesNo(const QString &text, const QString &title, Icon icon)
{
    QMessageBox box(toMessageBoxIcon(icon), titleOrAppName(title), shown(text),
        QMessageBox::Yes | QMessageBox::No, dialogParent());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int QtDialogs::choose(const QString &text, const QString &title, Icon icon,
    const QStringList &choices, int defaultChoice)
{
    QMessageBox box(toMessageBoxIcon(icon), titleOrAppName(title), shown(text),
        QMessageBox::NoButton, dialogParent());
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton *> buttons;
    for (const QString &choice : choices)
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    if (defaultChoice >= 0 && defaultChoice < buttons.size())
        box.setDefaultButton(static_cast<QPushButton *>(buttons.at(defaultChoice)));
    CancelOnEscape cancel;
    box.installEventFilter(&cancel);
    box.exec();
    return int(buttons.indexOf(box.clickedButton()));
}

QString QtDialogs::inputBox(
    const QString &prompt, const QString &title, const QString &defaultAnswer)
{
    QInputDialog dialog(dialogParent());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(titleOrAppName(title));
    dialog.setLabelText(shown(prompt));
    if (auto *label = dialog.findChild<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    dialog.setTextValue(defaultAnswer);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

std::optional<QString> QtDialogs::openFile(const FileRequest &request)
{
    const NameFilters filters = toNameFilters(request.filter);
    QFileDialog dialog(dialogParent());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A name that does not exist is handed back too: the caller reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    prepare(dialog, request, filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtDialogs::saveFile(const FileRequest &request)
{
    const NameFilters filters = toNameFilters(request.filter);
    QFileDialog dialog(dialogParent());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    prepare(dialog, request, filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const int chosen = filters.filters.indexOf(dialog.selectedNameFilter());
    const QString pattern = chosen >= 0 ? filters.patterns.at(chosen) : QString();
    return withDefaultSuffix(dialog.selectedFiles().constFirst(), pattern);
}

void QtDialogs::beep()
{
    QApplication::beep();
}

QtDialogs::NameFilters QtDialogs::toNameFilters(const QString &filter)
{
    NameFilters result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i).trimmed();
        const QString original = parts.at(i + 1).trimmed();
        QStringList patterns;
        for (const QString &p : original.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        const QString joined = patterns.join(QLatin1Char(' '));
        // Descriptions often show the pattern already: "Text files (*.txt)".
        const QString marker = QLatin1Char('(') + original + QLatin1Char(')');
        if (description.endsWith(marker))
            description = description.chopped(marker.size()).trimmed();
        result.filters << (description.isEmpty()
                ? joined
                : description + QStringLiteral(" (") + joined + QLatin1Char(')'));
        result.patterns << joined;
    }
    return result;
}

QString QtDialogs::withDefaultSuffix(const QString &path, const QString &pattern)
{
    const QString first = pattern.section(QLatin1Char(' '), 0, 0);
    if (!first.startsWith(QLatin1String("*.")))
        return path;
    const QString suffix = first.mid(2);
    if (suffix.isEmpty() || isPatternOnly(suffix))
        return path;
    if (QFileInfo(path).fileName().contains(QLatin1Char('.')))
        return path;
    return path + QLatin1Char('.') + suffix;
}

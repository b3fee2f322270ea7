/*
 * Shows message boxes, questions, text prompts and file pickers through Qt; every dialog is built
 * on the stack and run with exec(), so a method returns only once the user has answered. Texts
 * pass through shown() and are set as plain text, titles of boxes through titleOrAppName(), and
 * dialogParent() finds the window to sit on. The file pickers turn the caller's filter string into
 * Qt name filters with toNameFilters() and, apart from the folder picker, hand their set-up to
 * prepare(). Leaving without an answer is reported by type: false, -1, an empty string or nullopt.
 * No state is kept between calls.
 */
#include "app/widgets/qtdialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// None leaves the switch by break and there is no default branch, so a compiler can warn when an
// icon is added to the enum but not here.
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
    // replace() works in place, hence the copy. Only CR LF pairs change; a lone CR or LF stays as
    // it is.
    QString result = text;
    return result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// A box of choices none of which is "cancel" for Qt: Escape and the close
// button end it without a choice.
class CancelOnEscape : public QObject {
public:
    using QObject::QObject;

protected:
    // With several buttons of the same accepting role QMessageBox finds no escape button and would
    // ignore both Escape and the close button. The filter catches these events first and calls
    // reject(), which leaves clickedButton() null. Returning true keeps the box from handling the
    // event again.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The cast holds only while the filter is installed on a QMessageBox and nothing else.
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

// True for a name with a wildcard anywhere, so "*.txt" and "data?.bin" both count.
bool isPatternOnly(const QString &name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// Empty fields of the request leave Qt's own defaults in place. The folder is set before the name,
// so that a bare file name is picked within that folder.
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
    // An initial name such as "*.txt" is a filter and not a file, so it must not land in the name
    // field.
    if (!request.initialName.isEmpty() && !isPatternOnly(request.initialName))
        dialog.selectFile(request.initialName);
}

} // namespace

QWidget *QtDialogs::dialogParent()
{
    // A modal dialog comes first: a new box raised from within it has to belong to it, or it could
    // open behind the window that blocks input. With no active window the result is null and the
    // box stands alone.
    QWidget *parent = QApplication::activeModalWidget();
    return parent ? parent : QApplication::activeWindow();
}

void QtDialogs::message(const QString &text, const QString &title, Icon icon)
{
    QMessageBox box(toMessageBoxIcon(icon), titleOrAppName(title), shown(text), QMessageBox::Ok,
        dialogParent());
    // Without this Qt guesses the format, and a text that looks like HTML would lose its tags.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

namespace {

// A Yes/No box; Escape takes No, Enter the default given.
bool yesNo(const QString &text, const QString &title, QMessageBox::Icon icon,
    QMessageBox::StandardButton byDefault, QWidget *parent)
{
    QMessageBox box(icon, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(byDefault);
    box.setEscapeButton(QMessageBox::No);
    // exec() gives the button's code, so No, Escape and the close button all come out as false.
    return box.exec() == QMessageBox::Yes;
}

} // namespace

bool QtDialogs::askYesNo(const QString &text, const QString &title, Icon icon)
{
    return yesNo(shown(text), titleOrAppName(title), toMessageBoxIcon(icon), QMessageBox::Yes,
        dialogParent());
}

bool QtDialogs::askYesNoDefaultNo(const QString &text, const QString &title, Icon icon)
{
    return yesNo(shown(text), titleOrAppName(title), toMessageBoxIcon(icon), QMessageBox::No,
        dialogParent());
}

// Returns the index into choices, whatever order the platform lays the buttons out in, or -1 when
// the box ends without a choice. Buttons are matched by pointer, so two equal captions still give
// different results.
int QtDialogs::choose(const QString &text, const QString &title, Icon icon,
    const QStringList &choices, int defaultChoice)
{
    QMessageBox box(toMessageBoxIcon(icon), titleOrAppName(title), shown(text),
        QMessageBox::NoButton, dialogParent());
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton *> buttons;
    for (const QString &choice : choices)
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    // An index outside the list, such as -1, leaves the default button to Qt. The cast is valid
    // because addButton() with a caption creates a QPushButton.
    if (defaultChoice >= 0 && defaultChoice < buttons.size())
        box.setDefaultButton(static_cast<QPushButton *>(buttons.at(defaultChoice)));
    CancelOnEscape cancel;
    box.installEventFilter(&cancel);
    box.exec();
    return int(buttons.indexOf(box.clickedButton()));
}

int QtDialogs::chooseWithTable(const QString &text, const Table &table, const QString &question,
    const QString &title, Icon icon, const QStringList &choices, int defaultChoice)
{
    // Without rows there is no grid to show: the text and the question become one message with a
    // blank line between them.
    if (table.rows.isEmpty())
        return choose(
            text + QStringLiteral("\r\n\r\n") + question, title, icon, choices, defaultChoice);
    QDialog dialog(dialogParent());
    dialog.setObjectName(QStringLiteral("ChoiceWithTable"));
    dialog.setWindowTitle(titleOrAppName(title));
    auto *layout = new QVBoxLayout(&dialog);
    auto *top = new QHBoxLayout;
    // The lambda is called on the spot; an empty optional means that no picture label is built.
    const std::optional<QStyle::StandardPixmap> picture
        = [icon]() -> std::optional<QStyle::StandardPixmap> {
        switch (icon) {
        case Icon::Information:
            return QStyle::SP_MessageBoxInformation;
        case Icon::Exclamation:
            return QStyle::SP_MessageBoxWarning;
        case Icon::Question:
            return QStyle::SP_MessageBoxQuestion;
        case Icon::Critical:
            return QStyle::SP_MessageBoxCritical;
        case Icon::None:
            break;
        }
        return std::nullopt;
    }();
    if (picture) {
        auto *image = new QLabel(&dialog);
        const int side = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
        image->setPixmap(dialog.style()->standardIcon(*picture).pixmap(side, side));
        image->setAlignment(Qt::AlignTop);
        top->addWidget(image);
    }
    auto *label = new QLabel(shown(text), &dialog);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    top->addWidget(label, 1);
    layout->addLayout(top);
    // Numbers wrap between them inside their cells; the rows scroll.
    auto *grid = new QTableWidget(int(table.rows.size()), int(table.headings.size()), &dialog);
    grid->setObjectName(QStringLiteral("ChoiceTable"));
    grid->setHorizontalHeaderLabels(table.headings);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setWordWrap(true);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // value(c) gives empty text where a row is shorter than the headings; cells beyond the
    // headings are not shown.
    for (int r = 0; r < table.rows.size(); ++r)
        for (int c = 0; c < table.headings.size(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(table.rows.at(r).value(c)));
    grid->resizeColumnsToContents();
    const QFontMetrics fm = grid->fontMetrics();
    // The numbers' columns share what the names leave of a box up to 60
    // characters wide.
    const int wide = fm.averageCharWidth() * 60;
    int fixed = 0;
    for (int c = 0; c < grid->columnCount() && c < 2; ++c)
        fixed += grid->columnWidth(c);
    // Example: with characters 7 pixels wide, wide is 420; if the first two columns take 180, each
    // later one may have (420 - 180) / 2 = 120. With a least of 98, a column of 300 shrinks to 120
    // and one of 50 grows to 98. Should the first two take 300, the share of 60 falls below the
    // least, and the inner max() lifts the upper limit to 98, as std::clamp needs a lower bound no
    // greater than the upper.
    for (int c = 2; c < grid->columnCount(); ++c) {
        // Never narrower than the heading, nor than a few numbers.
        const int least
            = std::max(fm.averageCharWidth() * 14, grid->horizontalHeader()->sectionSizeHint(c));
        grid->setColumnWidth(
            c, std::clamp(grid->columnWidth(c), least, std::max(least, (wide - fixed) / 2)));
    }
    grid->horizontalHeader()->setStretchLastSection(true);
    // Must follow the column widths, since the wrapped text's height depends on them.
    grid->resizeRowsToContents();
    // Room for the vertical scroll bar is counted in, so that it does not cut into the columns
    // when it appears.
    int width = grid->frameWidth() * 2 + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int c = 0; c < grid->columnCount(); ++c)
        width += grid->columnWidth(c);
    int height = grid->frameWidth() * 2 + grid->horizontalHeader()->sizeHint().height();
    for (int r = 0; r < grid->rowCount(); ++r)
        height += grid->rowHeight(r);
    grid->setMinimumWidth(width);
    // The grid may shrink to six text lines but no further; a shorter table keeps its full height.
    grid->setMinimumHeight(std::min(height, fm.height() * 6));
    grid->resize(width, std::min(height, fm.height() * 20));
    layout->addWidget(grid, 1);
    auto *ask = new QLabel(shown(question), &dialog);
    ask->setTextFormat(Qt::PlainText);
    ask->setWordWrap(true);
    layout->addWidget(ask);
    auto *box = new QDialogButtonBox(&dialog);
    QList<QPushButton *> buttons;
    int clicked = -1;
    for (int i = 0; i < choices.size(); ++i) {
        QPushButton *b = box->addButton(choices.at(i), QDialogButtonBox::ActionRole);
        // Buttons in a QDialog are auto-default, so Enter would follow the focus; switched off,
        // Enter stays with the default button set below.
        b->setAutoDefault(false);
        // ActionRole does not close the dialog by itself, so the handler does, after noting the
        // index. The captured references stay valid because exec() runs within this function.
        QObject::connect(b, &QPushButton::clicked, &dialog, [&dialog, &clicked, i] {
            clicked = i;
            dialog.accept();
        });
        buttons << b;
    }
    if (defaultChoice >= 0 && defaultChoice < buttons.size()) {
        buttons.at(defaultChoice)->setDefault(true);
        buttons.at(defaultChoice)->setFocus();
    }
    layout->addWidget(box);
    // Adds the difference between the grid's wanted height and its minimum. With a line height of
    // 16 and a table of 500 that is 320 - 96 = 224; a table of 80 adds nothing.
    dialog.resize(dialog.sizeHint().width(),
        dialog.sizeHint().height() + std::min(height, fm.height() * 20) - grid->minimumHeight());
    // Escape and the close button end it without a choice.
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return clicked;
}

// Cancel gives an empty string, so a caller testing isEmpty() cannot tell it from an empty answer
// that was confirmed.
QString QtDialogs::inputBox(
    const QString &prompt, const QString &title, const QString &defaultAnswer)
{
    QInputDialog dialog(dialogParent());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(titleOrAppName(title));
    dialog.setLabelText(shown(prompt));
    // QInputDialog has no text format setting, so its label is looked up, which works only once
    // the label text has been set.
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

std::optional<QStringList> QtDialogs::openFiles(const FileRequest &request)
{
    const NameFilters filters = toNameFilters(request.filter);
    QFileDialog dialog(dialogParent());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Unlike openFile(), several names may be chosen and all must exist.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    prepare(dialog, request, filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles();
}

// Uses only the title and folder of the request; the filter and initial name play no part.
std::optional<QString> QtDialogs::openFolder(const FileRequest &request)
{
    QFileDialog dialog(dialogParent());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setWindowTitle(request.title);
    if (!request.folder.isEmpty())
        dialog.setDirectory(request.folder);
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
    // The suffix is added after the dialog closes, so Qt's question could concern another name
    // than the one returned: "report" instead of "report.txt". No overwrite question is asked in
    // this method.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    prepare(dialog, request, filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // filters and patterns run in parallel, so the index of one serves the other. An unknown
    // filter gives an empty pattern, and then no suffix is added.
    const int chosen = filters.filters.indexOf(dialog.selectedNameFilter());
    const QString pattern = chosen >= 0 ? filters.patterns.at(chosen) : QString();
    return withDefaultSuffix(dialog.selectedFiles().constFirst(), pattern);
}

void QtDialogs::beep()
{
    QApplication::beep();
}

// Reads "description|pattern" pairs. "Text files (*.txt)|*.txt|All|*.*" gives the filters "Text
// files (*.txt)" and "All (*)" with the patterns "*.txt" and "*". A last part without a partner is
// dropped.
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
            // In Qt "*.*" asks for a dot in the name, so files without an extension would be
            // hidden.
            patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        const QString joined = patterns.join(QLatin1Char(' '));
        // Descriptions often show the pattern already: "Text files (*.txt)".
        const QString marker = QLatin1Char('(') + original + QLatin1Char(')');
        // Compared with the pattern as written, before semicolons become blanks: "Images
        // (*.a;*.b)" is cut to "Images" and ends as "Images (*.a *.b)".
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
    // Only the first pattern counts: "*.txt *.log" turns "report" into "report.txt", while "*"
    // adds nothing.
    const QString first = pattern.section(QLatin1Char(' '), 0, 0);
    if (!first.startsWith(QLatin1String("*.")))
        return path;
    const QString suffix = first.mid(2);
    if (suffix.isEmpty() || isPatternOnly(suffix))
        return path;
    // Looks at the file name alone, so a dot in a folder name does not matter. Any dot in the name
    // counts as an extension: "report.v2" stays as it is.
    if (QFileInfo(path).fileName().contains(QLatin1Char('.')))
        return path;
    return path + QLatin1Char('.') + suffix;
}

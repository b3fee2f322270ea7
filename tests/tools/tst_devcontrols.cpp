/*
 * Puts DevControlsBinder on a hand-built form and works that form as a user would, by a click on
 * the button and by new text in the fields. Clicks are judged by the files left in a temporary
 * folder and by what ScriptedDialogs recorded, typing by the text of the output field.
 */
#include "support/scripteddialogs.h"
#include "tools/lang/widgets/devcontrols.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The form comes first because the widgets' initialisers take its address; as their parent it also
// deletes them.
struct DevForm {
    QWidget form;
    QPushButton *command1 = new QPushButton(QStringLiteral("Genera Oggetto"), &form);
    QPlainTextEdit *text2 = new QPlainTextEdit(&form);
    QLineEdit *text3 = new QLineEdit(QStringLiteral("Text3"), &form);
    QPlainTextEdit *output = new QPlainTextEdit(&form);

    // The binder is handed just the form, so these object names tell its two plain text fields
    // apart.
    DevForm()
    {
        command1->setObjectName(QStringLiteral("Command1"));
        text2->setObjectName(QStringLiteral("Text2"));
        text3->setObjectName(QStringLiteral("Text3"));
        output->setObjectName(QStringLiteral("TextHexCod"));
    }
};

} // namespace

class TestDevControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void command1GeneratesInTheDevFolder()
    {
        QTemporaryDir dir;
        QFile list(dir.filePath(QStringLiteral("Lista.var")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("NomeTab1\r\nNomeTab2\r\n");
        list.close();

        DevForm f;
        ScriptedDialogs dialogs;
        DevControlsBinder binder(&f.form, dialogs, dir.path());
        f.command1->click();

        QCOMPARE(dialogs.shown.size(), 0);
        QFile loader(dir.filePath(QStringLiteral("Lista2.txt")));
        QVERIFY(loader.open(QIODevice::ReadOnly));
        // Two keys in the list give two loader lines.
        QCOMPARE(loader.readAll().count("\r\n"), 2);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Ogg.txt"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Ogg.txtS"))));
    }

    void command1ReportsAMissingKeyList()
    {
        QTemporaryDir dir;
        DevForm f;
        ScriptedDialogs dialogs;
        // This folder is never created, so opening the key list in it fails.
        DevControlsBinder binder(&f.form, dialogs, dir.filePath(QStringLiteral("nowhere")));
        f.command1->click();
        QCOMPARE(dialogs.count(QStringLiteral("message")), 1);
        QVERIFY(dialogs.shown.at(0).text.endsWith(QStringLiteral("Lista.var")));
    }

    void text2ChangesAreWrappedAtTheWidthOfText3()
    {
        DevForm f;
        ScriptedDialogs dialogs;
        DevControlsBinder binder(&f.form, dialogs);

        // "Text3" reads as width 0: every word on a line of its own.
        f.text2->setPlainText(QStringLiteral("aa bb. cc"));
        QCOMPARE(f.output->toPlainText(), QStringLiteral("aa \nbb.\n \ncc"));

        // Only a change of Text2 recomputes.
        f.text3->setText(QStringLiteral("5"));
        QCOMPARE(f.output->toPlainText(), QStringLiteral("aa \nbb.\n \ncc"));

        // A line break typed in Text2 ends the line, so the count starts again.
        f.text2->setPlainText(QStringLiteral("aaaa\nbb cc"));
        // At width 5 "bb cc" just fits. Had the count run on from "aaaa", "bb" would have passed
        // the width.
        QCOMPARE(f.output->toPlainText(), QStringLiteral("aaaa\nbb cc"));

        f.text3->setText(QStringLiteral("99999")); // out of range: width 0
        f.text2->setPlainText(QStringLiteral("x y"));
        QCOMPARE(f.output->toPlainText(), QStringLiteral("x \ny"));
    }
};

QTEST_MAIN(TestDevControls)
#include "tst_devcontrols.moc"

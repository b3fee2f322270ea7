#pragma once

#include <QString>
#include <QStringList>

class Dialogs;

// Maintainers' generator: from a list of text keys (FIn) it writes the property
// accessors of the string class (FUsc), the declarations of their backing fields
// (FUsc + "S") and the language-file loader lines (FIn without its last four
// characters, + "2.txt"). A file that cannot be opened is reported in a message
// box and ends the run. True when all four files were opened.
bool GenClassi(const QString &FIn, const QString &FUsc, Dialogs &dialogs);

// The items of a key list: each ends at a comma or at a line end, with blanks
// around it and enclosing double quotes removed. Empty items are kept, so their
// position still counts.
QStringList readKeyItems(const QStringList &lines);

// The three outputs for one key at item position n (first item is 1), each
// appended to the text of its file with CR LF after every line.
void appendGeneratorLoaderLine(QString &text, const QString &key, int n);
void appendGeneratorDeclarationLine(QString &text, const QString &key);
void appendGeneratorPropertyBlock(QString &text, const QString &key);

// The fixed folder of the maintainers' key list and generated files, outside
// the application folder.
QString devLanguagesFolder();
// GenClassi on Lista.var of folder, writing Ogg.txt (and its companions) there.
bool GenClassiIn(const QString &folder, Dialogs &dialogs);

// The word-wrap test of the developer controls: the width is the numeric value
// of its text as a 16-bit integer; a value out of that range counts as 0.
int wrapTestWidth(const QString &widthText);
QString wrapTestOutput(const QString &text, const QString &widthText);

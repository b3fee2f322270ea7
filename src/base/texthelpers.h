#pragma once

#include <QString>

// Word wrap for message boxes, prompts and descriptions: a line break is put
// before a word that would make the line longer than Larg, and after every
// sentence mark (".", "?", "!", or a CR LF of the input). Nothing is dropped.
QString FormattaStringa(const QString &SIn, int Larg);

// Upper-case hexadecimal digits of A, left-padded with "0" to at least Q characters.
QString Hex(qint64 A, int Q);

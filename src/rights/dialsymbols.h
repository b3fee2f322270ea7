#pragma once

#include <QString>

// Dial symbols are "0" to "9", "*", "#", "A", "B" and "C"; lower-case letters
// and "D" are not.

// Code 0..15 of a symbol. Compared as text, the way the image builder has always
// done it: a text from "0" to "9" gives its first digit, a text equal to one of
// the codes 10..15 gives that index, anything else gives 0.
quint8 DeDTMF(const QString &C);
quint8 DeDTMF(QChar C);

// True when the first character of C is a dial symbol; an empty C is not.
bool Valido(const QString &C);
bool Valido(QChar C);

// Why a number cannot go into the device image as it stands.
enum class NumberProblem {
    None,
    NotADialSymbol, // a character the image would encode as 0
    TooLong, // more symbols than the length nibble can count
};

inline constexpr int MaxSimboliNumero = 15;

NumberProblem checkNumber(const QString &number);

#pragma once

#include "archive/retention.h"
#include "lang/extratexts.h"

#include <QDialog>

class QComboBox;
class QSpinBox;

// The small dialog that sets the whole archive's retention policy: months
// whole, months until only the counts are kept (each may be "never"), and
// the digits masking deletes. policy() is what the operator chose.
class RetentionDialog : public QDialog {
    Q_OBJECT
public:
    RetentionDialog(
        const RetentionPolicy &start, const ExtraTexts &texts, QWidget *parent = nullptr);

    RetentionPolicy policy() const;

    // Controls, for tests: a spin box at -1 means never.
    QSpinBox *fullMonthsBox() const { return m_full; }
    QSpinBox *maskedMonthsBox() const { return m_masked; }
    QComboBox *digitsBox() const { return m_digits; }

private:
    QSpinBox *m_full = nullptr;
    QSpinBox *m_masked = nullptr;
    QComboBox *m_digits = nullptr;
};

/*
 * Builds a form from a starting policy and reads the edited one back from its controls. No copy of
 * the policy is kept: policy() rebuilds it from the two spin boxes and the digits list at each
 * call, both for the check that enables Save and for whoever opened the dialog. Nothing is stored
 * here; the buttons only accept or reject.
 */
#include "viewer/widgets/retentiondialog.h"
#include "viewer/viewerkeys.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox *monthsBox(const std::optional<int> &months, const QString &never, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    // One below the least: "never", as the box shows it.
    box->setRange(-1, RetentionPolicy::maxMonths);
    box->setSpecialValueText(never);
    // Must follow setRange: a spin box starts at 0 to 99 and would clamp -1 to 0, turning "never"
    // into zero months.
    box->setValue(months.value_or(-1));
    return box;
}

// Inverse of monthsBox: -1 gives nullopt, while 0 stays a real count of zero months.
std::optional<int> monthsOf(const QSpinBox *box)
{
    return box->value() < 0 ? std::nullopt : std::optional<int>(box->value());
}

} // namespace

RetentionDialog::RetentionDialog(
    const RetentionPolicy &start, const ExtraTexts &texts, QWidget *parent)
    : QDialog(parent)
{
    using K = ViewerKey;
    setObjectName(QStringLiteral("RetentionDialog"));
    setWindowTitle(texts.text(K::TitoloPolitica));
    const QString never = texts.text(K::NomePolMai);
    m_full = monthsBox(start.fullMonths, never, this);
    m_masked = monthsBox(start.maskedMonths, never, this);
    m_digits = new QComboBox(this);
    m_digits->addItem(QStringLiteral("3"), 3);
    m_digits->addItem(QStringLiteral("4"), 4);
    // Any start value other than 4 selects 3, so policy() then returns 3.
    m_digits->setCurrentIndex(start.maskDigits == 4 ? 1 : 0);

    auto *form = new QFormLayout;
    form->addRow(texts.text(K::DescrPolIntere), m_full);
    form->addRow(texts.text(K::DescrPolConteggi), m_masked);
    form->addRow(texts.text(K::DescrPolCifre), m_digits);
    auto *warning = new QLabel(texts.text(K::DescrPolAvviso), this);
    warning->setWordWrap(true);
    auto *box = new QDialogButtonBox(this);
    QPushButton *save = box->addButton(texts.text(K::PulsSalva), QDialogButtonBox::AcceptRole);
    box->addButton(texts.text(K::PulsChiudi), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Counts only after masking: the save waits for a policy that can be stored.
    const auto check = [this, save] { save->setEnabled(!policy().problem()); };
    connect(m_full, qOverload<int>(&QSpinBox::valueChanged), this, check);
    connect(m_masked, qOverload<int>(&QSpinBox::valueChanged), this, check);
    // The starting values were set before the connections existed, so Save's first state needs
    // this call.
    check();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(warning);
    layout->addWidget(box);
    resize(460, sizeHint().height());
}

RetentionPolicy RetentionDialog::policy() const
{
    RetentionPolicy p;
    p.fullMonths = monthsOf(m_full);
    p.maskedMonths = monthsOf(m_masked);
    // Reads the item's data, not its index: the second entry gives 4, not 1.
    p.maskDigits = m_digits->currentData().toInt();
    return p;
}

#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>

// Whether a caption shows whole in a control of the window, in the control's own
// font and at its fixed size: nothing cut at the sides, top or bottom, and for
// wrapping controls all lines inside the box. Empty means it fits; otherwise the
// reason.
namespace CaptionFit {

inline QString tooBig(const QSize &need, const QSize &room)
{
    if (need.width() <= room.width() && need.height() <= room.height())
        return {};
    return QStringLiteral("needs %1x%2, has %3x%4")
        .arg(need.width())
        .arg(need.height())
        .arg(room.width())
        .arg(room.height());
}

inline QString check(const QWidget *w, const QString &text)
{
    const QFontMetrics fm(w->font());
    if (auto *label = qobject_cast<const QLabel *>(w)) {
        const QRect room = label->contentsRect();
        if (!label->wordWrap())
            return tooBig(QSize(fm.horizontalAdvance(text), fm.height()), room.size());
        const QRect need = fm.boundingRect(room, int(label->alignment()) | Qt::TextWordWrap, text);
        return tooBig(need.size(), room.size());
    }
    if (auto *check = qobject_cast<const QCheckBox *>(w)) {
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = text;
        const QRect room
            = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
        const int margin
            = 2 * check->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, check);
        return tooBig(QSize(fm.horizontalAdvance(text) + margin, fm.height()),
            QSize(room.width(), check->height()));
    }
    if (auto *button = qobject_cast<const QPushButton *>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        const QRect room
            = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // The caption may run onto the bevel's inner edge, never past the outline;
        // its height must stay inside the button.
        const QSize space(room.width(), button->height());
        if (button->height() >= 2 * fm.height() + 4) {
            const QRect need = fm.boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, text);
            return tooBig(QSize(need.width(), need.height()), QSize(room.width(), room.height()));
        }
        return tooBig(QSize(fm.horizontalAdvance(text), fm.height()), space);
    }
    if (qobject_cast<const QGroupBox *>(w)) {
        // The title sits on the frame's top line, 8 pixels in, with 2 pixels of
        // clearance each side, and must end 8 pixels before the right edge; it must
        // clear the first row of contents, 16 pixels down.
        return tooBig(
            QSize(8 + 2 + fm.horizontalAdvance(text) + 2 + 8, fm.height()), QSize(w->width(), 16));
    }
    return QStringLiteral("no caption check for %1")
        .arg(QLatin1String(w->metaObject()->className()));
}

// The tabs of a tab control must all show without scroll buttons.
inline QString checkTabs(const QTabWidget *tabs, const QStringList &captions)
{
    QTabBar *bar = tabs->tabBar();
    QStringList old;
    for (int i = 0; i < bar->count(); ++i)
        old << bar->tabText(i);
    for (int i = 0; i < bar->count() && i < captions.size(); ++i)
        bar->setTabText(i, captions.at(i));
    const int need = bar->sizeHint().width();
    for (int i = 0; i < bar->count(); ++i)
        bar->setTabText(i, old.at(i));
    return tooBig(QSize(need, 0), QSize(tabs->width(), 0));
}

} // namespace CaptionFit

#include "applicalingua.h"

#include "lang/languagefile.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

namespace {

const char kTabControl[] = "SSTab1";

void setCaption(QWidget *form, const CaptionTarget &target, const QString &text)
{
    // The search covers all descendants, and a form without this control simply skips the entry.
    QWidget *control = form->findChild<QWidget *>(QLatin1String(target.control));
    if (!control)
        return;
    if (target.tab >= 0) {
        // A page number beyond the tabs present is ignored, so a tab control with three pages
        // leaves out page 3.
        if (auto *tabs = qobject_cast<QTabWidget *>(control); tabs && target.tab < tabs->count())
            tabs->setTabText(target.tab, text);
    } else if (auto *frame = qobject_cast<QGroupBox *>(control)) {
        frame->setTitle(text);
    } else if (auto *label = qobject_cast<QLabel *>(control)) {
        label->setText(text);
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        button->setText(text);
    }
}

} // namespace

void setCaptions(const Stringhe &obj, QWidget *form)
{
    if (!form)
        return;
    for (const CaptionTarget &target : captionTargets())
        setCaption(form, target, obj.text(target.key));
}

bool ApplicaLingua(
    Stringhe &obj, const QString &path, QWidget *form, ActivityLog &log, QStringList *read)
{
    QTabWidget *tabs = form ? form->findChild<QTabWidget *>(QLatin1String(kTabControl)) : nullptr;
    const int currentTab = tabs ? tabs->currentIndex() : -1;

    const bool loaded = CaricaLingua(obj, path, log, read);
    // Captions are set even when the file could not be loaded: the object still
    // holds readable texts.
    setCaptions(obj, form);

    if (tabs && currentTab >= 0)
        tabs->setCurrentIndex(currentTab);
    return loaded;
}

#include "languagelist.h"

#include "lang/languagefile.h"

#include <QListWidget>

LanguageListBinder::LanguageListBinder(QListWidget *list, QObject *parent)
    : QObject(parent)
    , m_list(list)
{
    if (!m_list)
        return;
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // A selection, by mouse or by arrow keys, is the operator's choice; focus
    // alone only moves the current item and chooses nothing.
    connect(
        m_list, &QListWidget::itemSelectionChanged, this, &LanguageListBinder::onSelectionChanged);
}

bool LanguageListBinder::showFolder(const QString &folder)
{
    m_folder = folder;
    if (!m_list)
        return folderExists();
    m_filling = true;
    m_list->clear();
    m_list->addItems(languageFilesIn(folder));
    m_list->setCurrentRow(-1, QItemSelectionModel::Clear);
    m_filling = false;
    return folderExists();
}

bool LanguageListBinder::folderExists() const
{
    return languagesFolderExists(m_folder);
}

void LanguageListBinder::onSelectionChanged()
{
    if (m_filling || !m_list)
        return;
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    if (selected.size() == 1)
        Q_EMIT languageChosen(selected.first()->text());
}

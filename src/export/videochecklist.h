#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace quillora {

// The checkbox list of the pack export sheet and the library import picker: the
// offered videos in their order, each on or off, with the "Select all" state.
// Every new list starts with every video selected. GUI thread.
class VideoChecklist : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a sheet's model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool allSelected READ allSelected WRITE setAllSelected NOTIFY selectionChanged)
public:
    struct Row {
        QString id;
        QString title;
        QString symbol;  // a symbol name, or empty for none
        QString details; // a second line, or empty for none
    };

    enum Role { IdRole = Qt::UserRole, TitleRole, SymbolRole, DetailsRole, CheckedRole };

    using QAbstractListModel::QAbstractListModel;

    void setRows(std::vector<Row> rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    int selectedCount() const { return int(m_selected.size()); }
    // On exactly when every offered video is selected; so also with none offered.
    // A video listed twice (a playlist may hold it twice) counts once.
    bool allSelected() const { return m_selected.size() == distinctIds().size(); }
    // On selects every video, off none.
    void setAllSelected(bool all);
    Q_INVOKABLE void setChecked(int row, bool checked);

    // The selected ids, each once, in the list's order.
    QStringList selectedIds() const;
    QSet<QString> selection() const { return m_selected; }

signals:
    void countChanged();
    void selectionChanged();

private:
    QSet<QString> distinctIds() const;

    std::vector<Row> m_rows;
    QSet<QString> m_selected;
};

} // namespace quillora

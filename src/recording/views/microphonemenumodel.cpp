/*
 * Presents the recorder's inputs as list rows, shifted by one because row 0 stands for the system
 * default. The rows come from a copy taken in `reset`, which the recorder's inputsChanged
 * triggers. The selection is not stored here: `choose` writes it to the recorder, and the
 * recorder's own signal is passed on as currentIndexChanged.
 */
#include "recording/views/microphonemenumodel.h"

namespace quillora {
namespace {

QString systemDefaultName() { return QStringLiteral("System default"); }

} // namespace

MicrophoneMenuModel::MicrophoneMenuModel(QObject *parent) : QAbstractListModel(parent) {}

void MicrophoneMenuModel::setRecorder(SessionRecorder *recorder)
{
    if (m_recorder == recorder)
        return;
    // Otherwise the former recorder would go on resetting these rows.
    if (m_recorder)
        disconnect(m_recorder, nullptr, this, nullptr);
    m_recorder = recorder;
    if (m_recorder) {
        connect(m_recorder, &SessionRecorder::inputsChanged, this, &MicrophoneMenuModel::reset);
        connect(m_recorder, &SessionRecorder::selectedInputUIDChanged, this, &MicrophoneMenuModel::currentIndexChanged);
    }
    reset();
    emit recorderChanged();
}

int MicrophoneMenuModel::currentIndex() const
{
    if (!m_recorder || m_recorder->selectedInputUID().isEmpty())
        return 0;
    for (qsizetype i = 0; i < m_inputs.size(); ++i) {
        // Input 0 is row 1, so a match at index 2 gives row 3.
        if (m_inputs[i].uid == m_recorder->selectedInputUID())
            return int(i) + 1;
    }
    // A selected uid that is not among the inputs shows as the system default, while the
    // recorder's selection stays as it is.
    return 0;
}

int MicrophoneMenuModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_inputs.size()) + 1;
}

QVariant MicrophoneMenuModel::data(const QModelIndex &index, int role) const
{
    // Keeps `row - 1` inside the list: with two inputs, rows 0 to 2 pass and row 2 reads
    // m_inputs[1].
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return row == 0 ? systemDefaultName() : m_inputs[row - 1].name;
    case UidRole:
        return row == 0 ? QString() : m_inputs[row - 1].uid;
    default:
        return {};
    }
}

QHash<int, QByteArray> MicrophoneMenuModel::roleNames() const
{
    return {{NameRole, "name"}, {UidRole, "uid"}};
}

void MicrophoneMenuModel::choose(int row)
{
    if (!m_recorder || row < 0 || row >= rowCount())
        return;
    m_recorder->setSelectedInputUID(row == 0 ? QString() : m_inputs[row - 1].uid);
}

void MicrophoneMenuModel::reset()
{
    beginResetModel();
    m_inputs = m_recorder ? m_recorder->inputs() : QList<AudioInputDevice>();
    endResetModel();
    // The selected input may sit in another row of the new list, so the index is announced even
    // when the selection did not change.
    emit currentIndexChanged();
}

} // namespace quillora

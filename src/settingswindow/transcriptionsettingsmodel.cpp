/*
 * Backs the model picker and the language picker and turns each choice into a stored selection
 * plus its effect. A new model index goes through whisperModelChanged() to the control, whose
 * stateChanged comes back as statusChanged, so views read the status, text and progress again. A
 * language, from a row or a typed code, goes through setSelectedLanguage() to languageChanged(),
 * which saves it. Load state is read from the control on every call and not cached here.
 */
#include "settingswindow/transcriptionsettingsmodel.h"

#include "base/trimming.h"
#include "base/graphemes.h"
#include "settingswindow/transcriptioncontrol.h"
#include "transcription/transcriptionservice.h"

#include <algorithm>

namespace quillora {
namespace {

QString pickerLabel(WhisperModel model)
{
    return model.displayName() + QStringLiteral(" (") + model.sizeLabel() + QLatin1Char(')');
}

} // namespace

TranscriptionSettingsModel::TranscriptionSettingsModel(QObject *parent)
    : TranscriptionSettingsModel(std::make_unique<ServiceTranscriptionControl>(TranscriptionService::shared()), nullptr,
                                 parent)
{
}

TranscriptionSettingsModel::TranscriptionSettingsModel(TranscriptionControl &control, QObject *parent)
    : TranscriptionSettingsModel(nullptr, &control, parent)
{
}

// Both public constructors end here, each passing one of `owned` and `control` and null for the
// other. m_ownedControl is declared before m_control, so it is already filled when the reference
// binds to it.
TranscriptionSettingsModel::TranscriptionSettingsModel(std::unique_ptr<TranscriptionControl> owned,
                                                       TranscriptionControl *control, QObject *parent)
    : QObject(parent),
      m_ownedControl(std::move(owned)),
      m_control(control ? *control : *m_ownedControl),
      m_selectedModel(WhisperModel::loadSaved()),
      m_selectedLanguage(WhisperLanguage::loadSaved())
{
    m_languages.showEntriesFor(m_selectedLanguage);
    connect(&m_control, &TranscriptionControl::stateChanged, this, &TranscriptionSettingsModel::statusChanged);
}

// Defined here because the header only forward-declares TranscriptionControl, and deleting the
// owned one needs the complete type.
TranscriptionSettingsModel::~TranscriptionSettingsModel() = default;

QStringList TranscriptionSettingsModel::modelLabels()
{
    QStringList labels;
    for (WhisperModel::Size size : WhisperModel::allSizes)
        labels.append(pickerLabel(size));
    return labels;
}

int TranscriptionSettingsModel::selectedModelIndex() const
{
    // The index is the position in allSizes, the same order modelLabels() uses, so row and label
    // agree.
    return int(std::find(WhisperModel::allSizes.begin(), WhisperModel::allSizes.end(), m_selectedModel.size())
               - WhisperModel::allSizes.begin());
}

void TranscriptionSettingsModel::setSelectedModelIndex(int index)
{
    // Drops -1, which a picker without a selection can send, and the current row, so choosing the
    // same model again starts nothing.
    if (index < 0 || index >= int(WhisperModel::allSizes.size()) || index == selectedModelIndex())
        return;
    m_selectedModel = WhisperModel::allSizes.at(index);
    emit selectedModelChanged();
    emit statusChanged(); // the download line names the selected model
    whisperModelChanged(m_selectedModel);
}

void TranscriptionSettingsModel::whisperModelChanged(WhisperModel model)
{
    if (m_control.loadedModelName() == model.rawValue())
        return;
    m_control.switchModel(model);
}

bool TranscriptionSettingsModel::isModelPickerEnabled() const
{
    return !m_control.isLoadingModel() && !m_control.isTranscribing();
}

TranscriptionSettingsModel::Status TranscriptionSettingsModel::status() const
{
    // The order decides which line wins: during a new load an earlier error stays hidden, and an
    // error hides the model still loaded.
    if (m_control.isLoadingModel())
        return Status::Loading;
    if (m_control.isTranscribing())
        return Status::Transcribing;
    if (!m_control.loadErrorMessage().isEmpty())
        return Status::Failed;
    // A loaded name that matches no known model gives None, so statusText() can dereference the
    // same lookup under Active.
    if (WhisperModel::fromRawValue(m_control.loadedModelName()))
        return Status::Active;
    return Status::None;
}

QString TranscriptionSettingsModel::statusText() const
{
    switch (status()) {
    case Status::Loading: {
        const QString line = QStringLiteral("Downloading ") + m_selectedModel.displayName() + QStringLiteral(" model (")
                             + m_selectedModel.sizeLabel() + QLatin1Char(')');
        if (downloadProgress() <= 0)
            return line;
        // The cast cuts off the fraction: 0.426 shows 42%, and 0.999 still shows 99%.
        return line + QStringLiteral(" — %1%").arg(int(downloadProgress() * 100));
    }
    case Status::Transcribing:
        return QStringLiteral("Wait for the current transcription to finish before switching models.");
    case Status::Failed:
        return m_control.loadErrorMessage();
    case Status::Active:
        return QStringLiteral("Active: ") + WhisperModel::fromRawValue(m_control.loadedModelName())->displayName();
    case Status::None:
        break;
    }
    return {};
}

double TranscriptionSettingsModel::downloadProgress() const
{
    return m_control.isLoadingModel() ? m_control.modelDownloadProgress() : 0;
}

void TranscriptionSettingsModel::cancelModelLoad() { m_control.cancelModelLoad(); }

void TranscriptionSettingsModel::chooseLanguage(int row)
{
    if (const std::optional<WhisperLanguage> language = m_languages.languageAt(row))
        setSelectedLanguage(*language);
}

void TranscriptionSettingsModel::setSelectedLanguage(const WhisperLanguage &language)
{
    if (language == m_selectedLanguage)
        return;
    m_selectedLanguage = language;
    // The entries must fit the new language before the signal, because its readers take the row
    // and the separator from this list.
    m_languages.showEntriesFor(m_selectedLanguage);
    emit selectedLanguageChanged();
    languageChanged(m_selectedLanguage);
}

void TranscriptionSettingsModel::languageChanged(const WhisperLanguage &language)
{
    // The entry for typing a code only opens the field; what is stored stays.
    if (LanguageEntryListModel::isCodeEntryMarker(language)) {
        // Empties the field, so a code typed earlier does not reappear when the entry is chosen
        // again.
        setCustomLanguageCode(QString());
        return;
    }
    WhisperLanguage::save(language);
}

void TranscriptionSettingsModel::setCustomLanguageCode(const QString &code)
{
    // Stops a field bound both ways from setting off further change signals with its own text.
    if (code == m_customLanguageCode)
        return;
    m_customLanguageCode = code;
    emit customLanguageCodeChanged();
}

bool TranscriptionSettingsModel::canApplyCustomCode() const
{
    return graphemeCount(trimHorizontalWhitespace(m_customLanguageCode)) == 2;
}

void TranscriptionSettingsModel::applyCustomLanguageCode()
{
    const QString code = trimHorizontalWhitespace(m_customLanguageCode).toLower();
    // Checked again because Return can call this whatever canApplyCustomCode() says; " PT " passes
    // as "pt".
    if (graphemeCount(code) != 2)
        return;
    const WhisperLanguage language = WhisperLanguage::other(code);
    // Saved here as well, since setSelectedLanguage() returns before saving when this code is
    // already selected.
    WhisperLanguage::save(language);
    setSelectedLanguage(language);
}

} // namespace quillora

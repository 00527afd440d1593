#pragma once

#include "settingswindow/languageentrylistmodel.h"
#include "transcription/whisperlanguage.h"
#include "transcription/whispermodel.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace quillora {

class TranscriptionControl;

// The "Transcription" and "Transcription Language" sections: the Whisper model
// picker with the state of the shared service's load, and the language picker with
// its field for a code outside the list. The pickers start at the saved choices;
// making the model starts no load. Made afresh with each view; GUI thread.
class TranscriptionSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList modelLabels READ modelLabels CONSTANT)
    Q_PROPERTY(int selectedModelIndex READ selectedModelIndex WRITE setSelectedModelIndex NOTIFY selectedModelChanged)
    Q_PROPERTY(QString selectedModelDescription READ selectedModelDescription NOTIFY selectedModelChanged)
    Q_PROPERTY(bool isModelPickerEnabled READ isModelPickerEnabled NOTIFY statusChanged)
    Q_PROPERTY(quillora::TranscriptionSettingsModel::Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY statusChanged)
    Q_PROPERTY(QAbstractItemModel *languages READ languages CONSTANT)
    Q_PROPERTY(int selectedLanguageIndex READ selectedLanguageIndex NOTIFY selectedLanguageChanged)
    Q_PROPERTY(int languageSeparatorRow READ languageSeparatorRow NOTIFY selectedLanguageChanged)
    Q_PROPERTY(bool showsCustomCode READ showsCustomCode NOTIFY selectedLanguageChanged)
    Q_PROPERTY(QString customLanguageCode READ customLanguageCode WRITE setCustomLanguageCode NOTIFY
                   customLanguageCodeChanged)
    Q_PROPERTY(bool canApplyCustomCode READ canApplyCustomCode NOTIFY customLanguageCodeChanged)
public:
    // The line under the model picker, the first of these that applies.
    enum class Status {
        Loading,      // the blue box: the selected model downloads or loads
        Transcribing, // orange: a file transcription must finish first
        Failed,       // red: the service's load error
        Active,       // green: "Active: " and the loaded model's name
        None,
    };
    Q_ENUM(Status)

    // Over the application's transcription service.
    explicit TranscriptionSettingsModel(QObject *parent = nullptr);
    // `control` must outlive the model.
    explicit TranscriptionSettingsModel(TranscriptionControl &control, QObject *parent = nullptr);
    ~TranscriptionSettingsModel() override;

    // "Fast (~970 MB)", "Balanced (~3.1 GB)", "High Quality (~1.6 GB)".
    static QStringList modelLabels();
    int selectedModelIndex() const;
    WhisperModel selectedModel() const { return m_selectedModel; }
    // Choosing a model: a switch starts unless that model is the one loaded.
    void setSelectedModelIndex(int index);
    QString selectedModelDescription() const { return m_selectedModel.summary(); }
    bool isModelPickerEnabled() const;
    Status status() const;
    QString statusText() const;
    // Fraction of the model download under way, for the loading box's bar.
    double downloadProgress() const;
    // The loading box's Cancel: the download stops and the section is idle again.
    Q_INVOKABLE void cancelModelLoad();

    QAbstractItemModel *languages() { return &m_languages; }
    LanguageEntryListModel &languageEntries() { return m_languages; }
    int selectedLanguageIndex() const { return m_languages.rowOf(m_selectedLanguage); }
    // The arrow keys step over it.
    int languageSeparatorRow() const { return m_languages.separatorRow(); }
    WhisperLanguage selectedLanguage() const { return m_selectedLanguage; }
    // Choosing a row of the language picker; the separator is ignored.
    Q_INVOKABLE void chooseLanguage(int row);
    // The selection is a custom code or the entry for typing one.
    bool showsCustomCode() const { return m_selectedLanguage.kind() == WhisperLanguage::Kind::Other; }

    QString customLanguageCode() const { return m_customLanguageCode; }
    void setCustomLanguageCode(const QString &code);
    // The field, trimmed of white space other than line breaks, holds exactly two
    // user-perceived characters.
    bool canApplyCustomCode() const;
    // "Set" and Return: stores the trimmed code in lower case and selects it.
    Q_INVOKABLE void applyCustomLanguageCode();

signals:
    void selectedModelChanged();
    void statusChanged();
    void selectedLanguageChanged();
    void customLanguageCodeChanged();

private:
    TranscriptionSettingsModel(std::unique_ptr<TranscriptionControl> owned, TranscriptionControl *control,
                               QObject *parent);

    void whisperModelChanged(WhisperModel model);
    void setSelectedLanguage(const WhisperLanguage &language);
    void languageChanged(const WhisperLanguage &language);

    std::unique_ptr<TranscriptionControl> m_ownedControl;
    TranscriptionControl &m_control;
    WhisperModel m_selectedModel;
    WhisperLanguage m_selectedLanguage;
    LanguageEntryListModel m_languages;
    QString m_customLanguageCode;
};

} // namespace quillora

#pragma once

#include "store/brief.h"
#include "ui/systemcolors.h"

#include <QAbstractListModel>
#include <QColor>
#include <QLocale>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace quillora {

// One collapsible section of a brief view, in display order.
struct BriefSection {
    QString id;
    QString title;
    bool shown = false;
    bool expanded = false;
};

// The nine sections as a list for a Repeater; rows never move, only their values.
class BriefSectionModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SectionIdRole = Qt::UserRole, TitleRole, ShownRole, ExpandedRole };

    using QAbstractListModel::QAbstractListModel;
    void setSections(std::vector<BriefSection> sections);
    const std::vector<BriefSection> &sections() const { return m_sections; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<BriefSection> m_sections;
};

// What a brief view shows of one brief: its sections with their titles and counts,
// which are shown and which expanded, every row's text, badge colour and timestamp
// link, and the footer. The view owns one for as long as it lives, so the expanded
// sections outlast a change of brief. GUI thread only.
class BriefPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The brief in the form views hold it (a record map), or null for none.
    Q_PROPERTY(QVariant brief READ briefValue WRITE setBriefValue NOTIFY briefChanged)
    Q_PROPERTY(QAbstractListModel *sections READ sectionModel CONSTANT)
    Q_PROPERTY(QString overview READ overview NOTIFY briefChanged)
    Q_PROPERTY(QStringList topics READ topics NOTIFY briefChanged)
    Q_PROPERTY(QVariantList claims READ claimValues NOTIFY briefChanged)
    Q_PROPERTY(QVariantList quotes READ quoteValues NOTIFY briefChanged)
    Q_PROPERTY(QVariantList entities READ entityValues NOTIFY briefChanged)
    Q_PROPERTY(QStringList readingList READ readingList NOTIFY briefChanged)
    Q_PROPERTY(QStringList openQuestions READ openQuestions NOTIFY briefChanged)
    Q_PROPERTY(QVariantList flashcards READ flashcardValues NOTIFY briefChanged)
    Q_PROPERTY(QStringList followUpQuestions READ followUpQuestions NOTIFY briefChanged)
    Q_PROPERTY(QString draftNote READ draftNote NOTIFY briefChanged)
    Q_PROPERTY(QString footerProvider READ footerProvider NOTIFY briefChanged)
    Q_PROPERTY(QString footerTime READ footerTime NOTIFY briefChanged)

public:
    struct ClaimRow {
        QString text;
        QString type;
        SystemColors::Name badgeColor;
        // The link's title, "[1:05]"; empty when the claim has no link.
        QString linkText;
        double seconds = 0;
    };
    struct QuoteRow {
        QString text;
        // "— " and the speaker; empty without one.
        QString attribution;
        QString linkText;
        double seconds = 0;
    };
    struct EntityRow {
        QString type;
        QString name;
        QString context;
    };
    struct FlashcardRow {
        QString question;
        QString answer;
    };

    explicit BriefPresenter(QObject *parent = nullptr);

    void setBrief(std::optional<Brief> brief);
    const std::optional<Brief> &brief() const { return m_brief; }
    // The footer's time reads in this locale; the user's own unless a test says.
    void setLocale(const QLocale &locale);

    const std::vector<BriefSection> &sections() const { return m_sections.sections(); }
    Q_INVOKABLE void toggleSection(const QString &id);

    QString overview() const;
    QStringList topics() const;
    std::vector<ClaimRow> claimRows() const;
    std::vector<QuoteRow> quoteRows() const;
    std::vector<EntityRow> entityRows() const;
    QStringList readingList() const;
    QStringList openQuestions() const;
    std::vector<FlashcardRow> flashcardRows() const;
    QStringList followUpQuestions() const;
    QString draftNote() const;
    QString footerProvider() const;
    QString footerTime() const;

    // The text of a timestamp link without its brackets: "m:ss", or "h:mm:ss" from an
    // hour on, the fraction dropped. None for a time that is not finite or whose
    // whole seconds do not fit 64 bits: such an item shows no link.
    static std::optional<QString> timestampText(double seconds);
    // A claim's badge colour by its type, compared exactly.
    static SystemColors::Name claimBadgeColor(const QString &type);
    // `secondsSinceEpoch` as a medium date and a short time in `locale`.
    static QString creationTimeText(std::int64_t secondsSinceEpoch, const QLocale &locale);

signals:
    void briefChanged();

private:
    QVariant briefValue() const;
    void setBriefValue(const QVariant &value);
    QAbstractListModel *sectionModel() { return &m_sections; }
    QVariantList claimValues() const;
    QVariantList quoteValues() const;
    QVariantList entityValues() const;
    QVariantList flashcardValues() const;
    void updateSections();

    std::optional<Brief> m_brief;
    QSet<QString> m_expanded;
    QLocale m_locale;
    BriefSectionModel m_sections;
};

} // namespace quillora

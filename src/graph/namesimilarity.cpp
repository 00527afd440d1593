/*
 * Scores how alike two names are by splitting them into composed grapheme clusters, counting the
 * edits between the lists and scaling by the longer one. "kitten" and "sitting" are 3 edits apart,
 * so they score 1 - 3/7, about 0.57.
 */
#include "graph/namesimilarity.h"

#include "base/graphemes.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace quillora {

// The composed form is this comparison's own rule, not the shared counter's.
QStringList graphemeClusters(const QString &text)
{
    return graphemes(text.normalized(QString::NormalizationForm_C));
}

int editDistance(const QStringList &a, const QStringList &b)
{
    if (a.isEmpty())
        return int(b.size());
    if (b.isEmpty())
        return int(a.size());
    // `previous[j]` is the cost of turning the clusters of `a` handled so far into the first `j`
    // of `b`. It starts as 0, 1, 2 and so on, the insertions needed from nothing.
    std::vector<int> previous(size_t(b.size()) + 1);
    std::vector<int> current(previous.size());
    std::iota(previous.begin(), previous.end(), 0);
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Reaching an empty text takes one deletion per cluster handled.
        current[0] = int(i) + 1;
        for (qsizetype j = 0; j < b.size(); ++j) {
            const int substitution = previous[size_t(j)] + (a[i] == b[j] ? 0 : 1);
            current[size_t(j) + 1] = std::min({previous[size_t(j) + 1] + 1, current[size_t(j)] + 1, substitution});
        }
        std::swap(previous, current);
    }
    // The last swap left the finished row in `previous`.
    return previous.back();
}

double nameSimilarity(const QString &a, const QString &b)
{
    return nameSimilarity(graphemeClusters(a), graphemeClusters(b));
}

double nameSimilarity(const QStringList &left, const QStringList &right)
{
    const qsizetype longer = std::max(left.size(), right.size());
    // Avoids dividing zero by zero.
    if (longer == 0)
        return 1.0;
    return 1.0 - double(editDistance(left, right)) / double(longer);
}

bool sameNameIgnoringCase(const QString &a, const QString &b)
{
    // Composing comes after lower-casing, which can itself produce combining sequences.
    return a.toLower().normalized(QString::NormalizationForm_C) == b.toLower().normalized(QString::NormalizationForm_C);
}

} // namespace quillora

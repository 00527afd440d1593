#pragma once

#include <QString>

#include <functional>

namespace quillora {

// Shows a written file on the desktop: selected in the file manager through its
// D-Bus interface, else its folder opened by `opener` (xdg-open). An opener that
// cannot start, or that ends with a non-zero status (xdg-open's 3: "no method
// available"), did not show anything, and then `sayWhere` gets the file's full
// path, so the user always learns where it went. Returns at once; GUI thread.
class FileReveal {
public:
    using SayWhere = std::function<void(const QString &absolutePath)>;

    FileReveal(QString opener, SayWhere sayWhere);

    void reveal(const QString &path) const;

private:
    void openFolder(const QString &absolutePath) const;

    QString m_opener;
    SayWhere m_sayWhere;
};

} // namespace quillora

#pragma once

#include <QString>

#include <functional>

class QComboBox;
class QFileDialog;
class QWidget;

namespace quillora::test {

// Runs `act` on the next modal widget of type T once it is shown (a dialog's own
// event loop is running then); the test fails when none appears within 5 s.
void whenModalOpens(const std::function<void(QWidget *)> &act);
void whenFileDialogOpens(const std::function<void(QFileDialog *)> &act);

// Moves the combo to `index` with the arrow keys, as a user does, so every signal
// of a user's choice is sent in its real order.
void chooseWithKeys(QComboBox *combo, int index);

// Saves a grab of the screen area of `widget` and its open popup as
// screenshots/<name>.png in the build folder; the file's path.
QString saveWidgetScreenshot(QWidget *widget, const QString &name, int margin = 0);

} // namespace quillora::test

#pragma once

#include <QString>
#include <exception>
#include <functional>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QWidget;

namespace pellio {

class RoundedFrame;

// Shows the "Error" box for a failure caught at the user's action: the text is its message.
void report_error(QWidget* parent, const std::exception& error);
// Shows the "Error" box with a text of the caller's own (e.g. a friendlier duplicate-name message).
void report_error(QWidget* parent, const QString& text);

// Runs a user's action and shows any failure in the "Error" box; true when it succeeded.
bool run_reporting(QWidget* parent, const std::function<void()>& action);

// Gives a dialog its title, fixed size, window-modality, `bg` fill and the application icon,
// and arranges for it to be destroyed once it has finished.
void prepare_dialog(QDialog* dialog, const QString& title, int width, int height);

// The 18 px bold heading at the top of a dialog.
QLabel* dialog_heading(QWidget* parent, const QString& text);

// The rounded `panel` surface that holds a dialog's form.
RoundedFrame* dialog_panel(QWidget* parent, int radius = 18);

// A field caption in the `muted` colour.
QLabel* field_caption(QWidget* parent, const QString& text);

// A one-line entry in the input colours, named for screen readers by its caption.
QLineEdit* styled_entry(QWidget* parent, const QString& placeholder, const QString& accessible_name);

// An option menu in the input colours, with the drop-down list in the same colours.
QComboBox* styled_option_menu(QWidget* parent);

}  // namespace pellio

#pragma once

#include <QString>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QWidget;

namespace pellio {

class RoundedFrame;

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

#pragma once

#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace pellio {

// Shows the "Error" box for a failure caught at the user's action: the text is its message.
void report_error(QWidget* parent, const std::exception& error);
// Shows the "Error" box with a text of the caller's own (e.g. a friendlier duplicate-name message).
void report_error(QWidget* parent, const QString& text);

// Runs a user's action and shows any failure in the "Error" box; true when it succeeded.
bool run_reporting(QWidget* parent, const std::function<void()>& action);

}  // namespace pellio

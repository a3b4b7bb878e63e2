/*
 * Turns a failed action into an error box: run_reporting catches what the action throws and passes
 * its text through report_error to the seam.
 */
#include "pellio/core/foundation/error_report.h"

#include "pellio/core/foundation/seam.h"

namespace pellio {

void report_error(QWidget* parent, const std::exception& error)
{
    report_error(parent, QString::fromUtf8(error.what()));
}

void report_error(QWidget* parent, const QString& text)
{
    seam().show_error(parent, QStringLiteral("Error"), text);
}

bool run_reporting(QWidget* parent, const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        report_error(parent, e);
    } catch (...) {
        // A thrown value that is no std::exception has no what() to show.
        report_error(parent, QStringLiteral("Unknown error"));
    }
    return false;
}

}  // namespace pellio

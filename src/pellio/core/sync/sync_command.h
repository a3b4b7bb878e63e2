#pragma once

#include <QString>
#include <functional>

namespace pellio {

// `pellio --sync`: one exchange with the folder chosen in the settings of `data_dir`, without a
// window. While a window runs on the folder, that window is asked to exchange instead (two
// exchanges of one computer at once would write the same files). `print` is told what came in and
// went out, `print_error` the reason it could not; the exit status, 0 or 1.
int sync_for_command_line(const QString& data_dir, const std::function<void(const QString&)>& print,
                          const std::function<void(const QString&)>& print_error);

}  // namespace pellio

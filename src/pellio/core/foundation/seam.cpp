/*
 * Keeps one process-wide slot for the object that handles dialogs, links and detached processes,
 * with a silent fallback while the slot is empty. Each call to seam() looks at the slot again, so
 * a newly installed object takes effect at once. The slot owns its object, and install_seam()
 * hands that ownership to the caller.
 */
#include "pellio/core/foundation/seam.h"

#include <QProcess>

namespace pellio {
namespace {

class QuietSeam final : public Seam {
public:
    void show_error(QWidget*, const QString&, const QString&) override {}
    void show_info(QWidget*, const QString&, const QString&) override {}
    void show_warning(QWidget*, const QString&, const QString&) override {}
    bool ask_yes_no(QWidget*, const QString&, const QString&) override { return false; }
    std::optional<QString> get_open_file_name(QWidget*, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> get_save_file_name(QWidget*, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> get_existing_directory(QWidget*, const QString&) override { return std::nullopt; }
    std::optional<QString> get_text(QWidget*, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    bool open_url(const QString&) override { return false; }
    bool start_detached(const QString& program, const QStringList& args) override
    {
        return QProcess::startDetached(program, args);
    }
};

std::unique_ptr<Seam>& installed()
{
    // Built on first use, so it exists even when another file's static initialiser asks for it.
    static std::unique_ptr<Seam> s;
    return s;
}

}  // namespace

Seam& seam()
{
    static QuietSeam quiet;
    auto& s = installed();
    return s ? *s : static_cast<Seam&>(quiet);
}

bool has_seam()
{
    return installed() != nullptr;
}

std::unique_ptr<Seam> install_seam(std::unique_ptr<Seam> s)
{
    // The old object moves out before the slot is overwritten; dropping the returned pointer
    // destroys it, and references from seam() with it.
    auto previous = std::move(installed());
    installed() = std::move(s);
    return previous;
}

}  // namespace pellio

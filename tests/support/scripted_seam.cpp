/*
 * Stands in for dialogs and for launching programs, so tests run without a person answering. Each
 * call is first recorded, which also runs the test's hook, and only then answered from the front
 * of a queue. A test installs the seam, fills the queues, runs the code and inspects the recorded
 * calls. The seam registry owns the object; this code keeps a plain pointer to the latest one.
 */
#include "support/scripted_seam.h"

namespace pellio::testing {

namespace {
// Doesn't own the seam; null until the first install.
ScriptedSeam* g_current = nullptr;

// Uses up one answer per call. An empty queue and a queued null QString both mean cancelled, but
// an empty non-null string is returned as a real answer.
std::optional<QString> take(std::deque<QString>& answers)
{
    if (answers.empty()) {
        return std::nullopt;
    }
    const QString answer = answers.front();
    answers.pop_front();
    if (answer.isNull()) {
        return std::nullopt;
    }
    return answer;
}
}  // namespace

void ScriptedSeam::show_error(QWidget*, const QString& title, const QString& text)
{
    record({QStringLiteral("error"), title, text, {}});
}

void ScriptedSeam::show_info(QWidget*, const QString& title, const QString& text)
{
    record({QStringLiteral("info"), title, text, {}});
}

void ScriptedSeam::show_warning(QWidget*, const QString& title, const QString& text)
{
    record({QStringLiteral("warning"), title, text, {}});
}

bool ScriptedSeam::ask_yes_no(QWidget*, const QString& title, const QString& text)
{
    // Recorded before the queue is looked at, so on_call can still push the answer to this very
    // question.
    record({QStringLiteral("question"), title, text, {}});
    if (yes_no_answers.empty()) {
        return false;
    }
    const bool answer = yes_no_answers.front();
    yes_no_answers.pop_front();
    return answer;
}

std::optional<QString> ScriptedSeam::get_open_file_name(QWidget*, const QString& title, const QString& filter)
{
    record({QStringLiteral("open_file"), title, filter, {}});
    return take(file_answers);
}

std::optional<QString> ScriptedSeam::get_save_file_name(QWidget*, const QString& title, const QString& filter)
{
    record({QStringLiteral("save_file"), title, filter, {}});
    return take(save_file_answers);
}

std::optional<QString> ScriptedSeam::get_existing_directory(QWidget*, const QString& title)
{
    record({QStringLiteral("directory"), title, {}, {}});
    return take(directory_answers);
}

std::optional<QString> ScriptedSeam::get_text(QWidget*, const QString& title, const QString& prompt)
{
    record({QStringLiteral("text"), title, prompt, {}});
    return take(text_answers);
}

bool ScriptedSeam::open_url(const QString& url)
{
    record({QStringLiteral("open_url"), QString(), url, {}});
    // Opening a URL succeeds every time; the outcome of start_detached is set through
    // start_result.
    return true;
}

bool ScriptedSeam::start_detached(const QString& program, const QStringList& args)
{
    record({QStringLiteral("start"), QString(), program, args});
    return start_result;
}

void ScriptedSeam::record(Call call)
{
    calls.push_back(std::move(call));
    if (on_call) {
        // The reference points into calls, so a hook must copy what it wants to keep: a later call
        // may move the elements.
        on_call(calls.back());
    }
}

std::vector<ScriptedSeam::Call> ScriptedSeam::calls_of(const QString& kind) const
{
    std::vector<Call> out;
    for (const auto& c : calls) {
        if (c.kind == kind) {
            out.push_back(c);
        }
    }
    return out;
}

ScriptedSeam& install_scripted_seam()
{
    auto s = std::make_unique<ScriptedSeam>();
    // Taken before the move, which leaves s empty.
    g_current = s.get();
    install_seam(std::move(s));
    return *g_current;
}

ScriptedSeam& scripted()
{
    // Valid only after install_scripted_seam has run.
    return *g_current;
}

}  // namespace pellio::testing

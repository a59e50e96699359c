/*
 * Builds input scripts as lists of steps, feeds them to the editor through a headless backend, and
 * keeps the screen and the state of the_template between steps. ShellTest::run loads the script,
 * which queues the first step at once, then calls kelvo_run; each time the editor reads with
 * nothing pending, the backend takes a shot and queues the next step. SetUp must have installed
 * the backend first, and TearDown detaches it and restores the environment.
 */
#include "shell_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/pc.h"
#include "shell/kelvo.h"
#include "shell/shell.h"
#include "template/template.h"
#include "tests/support/shipped_templates.h"
#include "ui/keys.h"
#include "ui/kit.h"

namespace shell_test {

Step keys(std::initializer_list<int> codes)
{
    Step s;
    for (int c : codes) {
        ui::InputEvent e;
        e.kind = ui::InputEvent::key_press;
        e.key = c;
        s.push_back(e);
    }
    return s;
}

Step text(const std::string& typed)
{
    Step s;
    for (char c : typed) {
        ui::InputEvent e;
        e.kind = ui::InputEvent::key_press;
        // Without the cast, a byte above 127 would become a negative key code where char is
        // signed.
        e.key = static_cast<unsigned char>(c);
        s.push_back(e);
    }
    return s;
}

Step click(int row, int col)
{
    ui::InputEvent e;
    e.kind = ui::InputEvent::left_click;
    e.row = row;
    e.col = col;
    return Step{e};
}

// The joined events form one step, so no shot is taken between them; separate steps are needed to
// see the screen in between.
Step operator+(Step a, const Step& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Step quit() { return keys({key::f3, key::enter}); }

std::vector<Step> then_quit(std::vector<Step> steps, bool ends_on_message)
{
    // The Enter is a step of its own: after five steps ending on a message, shot 4 shows the
    // message and shot 5 the screen once it is gone.
    if (ends_on_message)
        steps.push_back(keys({key::enter}));
    steps.push_back(quit());
    return steps;
}

Step load_example() { return keys({key::f7}) + text("example") + keys({key::enter}); }

Step open(const std::string& name) { return keys({key::f9}) + text(name) + keys({key::enter}); }

bool Shot::shows(const std::string& s) const { return row_of(s) >= 0; }

int Shot::row_of(const std::string& s) const
{
    for (size_t r = 0; r < lines.size(); ++r) {
        if (lines[r].find(s) != std::string::npos)
            return static_cast<int>(r);
    }
    return -1;
}

void ScriptedBackend::load(std::vector<Step> steps)
{
    steps_ = std::move(steps);
    next_ = 0;
    // References obtained from shot() in an earlier run dangle from here on.
    shots_.clear();
    give_next_step();
}

bool ScriptedBackend::give_next_step()
{
    if (next_ >= steps_.size())
        return false;
    // Nothing has been drawn for the first step, so it gets no shot; N steps leave at most N - 1
    // shots, and the screen after the last step is not kept.
    if (next_ > 0)
        shots_.push_back(Shot{lines(), bells(), the_template.template_loaded,
                              the_template.patch_loaded, the_template.patch_changed,
                              the_template.template_file_name, the_template.patch_file_name});
    for (const ui::InputEvent& e : steps_[next_]) {
        if (e.kind == ui::InputEvent::key_press)
            push_key(e.key);
        else
            push_click(e.row, e.col, e.kind == ui::InputEvent::right_click);
    }
    ++next_;
    return true;
}

void ScriptedBackend::starved()
{
    if (pending() == 0 && give_next_step())
        return;
    HeadlessBackend::starved();
}

int ScriptedBackend::key_no_echo()
{
    if (pending() == 0)
        give_next_step();
    return HeadlessBackend::key_no_echo();
}

void ShellTest::SetUp()
{
    dir.write("example.tem", kelvo_test::shipped_template_text("EXAMPLE.TEM"));
    if (const char* c = std::getenv("COMSPEC")) {
        had_comspec_ = true;
        old_comspec_ = c;
    }
    // The old value was copied into a string above, since setenv may invalidate the pointer from
    // getenv.
    setenv("COMSPEC", "/bin/true", 1);

    pc::reset();
    pc::use_virtual_clock();
    vSetIdle(pc::idle);
    vSetBackend(&backend);
}

void ShellTest::TearDown()
{
    if (the_template.template_loaded)
        kT_free_template(&the_template);
    vExit();
    // The backend is a member of this fixture, so the kit must let go of it before the fixture is
    // destroyed.
    vSetBackend(nullptr);
    vSetIdle(nullptr);
    pc::reset();
    if (had_comspec_)
        setenv("COMSPEC", old_comspec_.c_str(), 1);
    else
        unsetenv("COMSPEC");
}

int ShellTest::run(std::vector<Step> steps)
{
    backend.load(std::move(steps));
    // Stays -1 when the script runs out, as the exception skips the assignment.
    int code = -1;
    try {
        code = kelvo_run();
    } catch (const ui::script_exhausted&) {
        ADD_FAILURE() << "the editor wanted more input after " << backend.shots().size() + 1
                      << " steps";
    }
    EXPECT_EQ(backend.steps_left(), 0u) << "the editor ended before the script did";
    return code;
}

const Shot& ShellTest::shot(size_t i) const
{
    static const Shot none = [] {
        Shot s;
        // Gives callers 25 empty rows to index after a failed lookup, which does not stop the
        // test.
        s.lines.resize(25);
        return s;
    }();
    if (i >= backend.shots().size()) {
        ADD_FAILURE() << "no screen was kept before step " << i + 2;
        return none;
    }
    return backend.shots()[i];
}

void ShellTest::write_file(const std::string& name, const std::vector<unsigned char>& bytes) const
{
    dir.write(name, bytes);
}

std::vector<unsigned char> ShellTest::read_file(const std::string& name) const
{
    return dir.read(name);
}

bool ShellTest::file_exists(const std::string& name) const
{
    return std::filesystem::exists(dir.file(name));
}

}  // namespace shell_test

// The in-memory backend of the tests. Its screen follows every change the kit makes, so a test
// can look right after a call; its input is the script, topped up by the test's idle hook.
#include "ui/headless.h"

#include "ui/cp437.h"

namespace ui {

namespace {
// Consecutive empty rounds of a blocking read, with an idle hook that adds nothing, before the
// read gives up: enough for a hook that waits on the virtual clock, few enough to fail fast.
constexpr int starvation_limit = 100000;
}  // namespace

HeadlessBackend::HeadlessBackend(int display_class) : display_class_(display_class)
{
    for (auto& row : shown_.cells)
        for (Cell& c : row)
            c = Cell{' ', 0x07};
}

void HeadlessBackend::push_key(int code)
{
    InputEvent e;
    e.kind = InputEvent::key_press;
    e.key = code;
    script_.push_back(e);
}

void HeadlessBackend::push_keys(std::initializer_list<int> codes)
{
    for (int c : codes)
        push_key(c);
}

void HeadlessBackend::push_text(const std::string& text)
{
    for (char c : text)
        push_key(static_cast<unsigned char>(c));
}

void HeadlessBackend::push_click(int row, int col, bool right_button)
{
    InputEvent e;
    e.kind = right_button ? InputEvent::right_click : InputEvent::left_click;
    e.row = row;
    e.col = col;
    script_.push_back(e);
}

size_t HeadlessBackend::pending() const { return script_.size(); }

void HeadlessBackend::set_on_idle(std::function<void()> hook) { on_idle_ = std::move(hook); }

std::vector<std::string> HeadlessBackend::lines() const
{
    std::vector<std::string> out;
    for (int r = 0; r < 25; ++r)
        out.push_back(line(r));
    return out;
}

std::string HeadlessBackend::line(int row) const
{
    std::string s;
    if (row < 0 || row >= 25)
        return s;
    for (const Cell& c : shown_.cells[row])
        append_utf8(s, cp437_to_unicode(c.ch));
    return s;
}

uint8_t HeadlessBackend::attr(int row, int col) const
{
    if (row < 0 || row >= 25 || col < 0 || col >= 80)
        return 0;
    return shown_.cells[row][col].attr;
}

uint8_t HeadlessBackend::ch(int row, int col) const
{
    if (row < 0 || row >= 25 || col < 0 || col >= 80)
        return 0;
    return shown_.cells[row][col].ch;
}

const Screen& HeadlessBackend::screen() const { return shown_; }
int HeadlessBackend::bells() const { return bells_; }
bool HeadlessBackend::suspended() const { return suspended_; }

void HeadlessBackend::start() {}
void HeadlessBackend::stop() {}
void HeadlessBackend::show(const Screen& screen) { shown_ = screen; }
void HeadlessBackend::changed(const Screen& screen) { shown_ = screen; }

bool HeadlessBackend::poll(InputEvent& event)
{
    if (script_.empty() && on_idle_) {
        // A copy, so that the hook may replace itself.
        std::function<void()> hook = on_idle_;
        hook();
    }
    if (script_.empty())
        return false;
    event = script_.front();
    script_.pop_front();
    starved_rounds_ = 0;
    return true;
}

int HeadlessBackend::input_fd() const { return -1; }
void HeadlessBackend::bell() { ++bells_; }
int HeadlessBackend::display_class() const { return display_class_; }
void HeadlessBackend::suspend() { suspended_ = true; }
void HeadlessBackend::resume() { suspended_ = false; }

int HeadlessBackend::wait_cap_ms() const { return 0; }

void HeadlessBackend::starved()
{
    if (!on_idle_ || ++starved_rounds_ >= starvation_limit)
        throw script_exhausted{};
}

// The key a child program's "press a key" reads: the next scripted key, clicks skipped.
int HeadlessBackend::key_no_echo()
{
    for (int round = 0; round < starvation_limit; ++round) {
        InputEvent e;
        while (poll(e))
            if (e.kind == InputEvent::key_press)
                return e.key;
        if (!on_idle_)
            break;
    }
    throw script_exhausted{};
}

}  // namespace ui

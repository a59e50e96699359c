// The key queue. Input comes from the backend only when the kit looks for it (on a key check
// or read); before it waits, the kit shows the screen and hands the wait to the idle routine,
// so that the emulated PC keeps delivering interrupts while the user thinks.
#include <poll.h>

#include <algorithm>
#include <deque>

#include "ui/backend.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/kit_internal.h"

namespace {

using ui::InputEvent;
using ui::kit::Input;

std::deque<Input> queue;
v_idle_fn idle_routine = nullptr;
int capture_depth = 0;

// Keys taken from the backend and not yet read; zone answers beyond it are lost.
constexpr size_t queue_limit = 256;
// A key check sleeps at most this long, so that a polling loop of the program stays lively.
constexpr int check_wait_ms = 50;
// A backend that keeps producing events cannot hold the kit in one gathering round.
constexpr int events_per_round = 1024;

void push(const Input& in)
{
    if (queue.size() < queue_limit)
        queue.push_back(in);
}

void dispatch(const InputEvent& event)
{
    switch (event.kind) {
    case InputEvent::key_press:
        if (event.key != 0)
            push(Input{event.key, false, 0, 0});
        break;
    case InputEvent::left_click:
        if (capture_depth > 0)
            push(Input{0, true, event.row, event.col});
        else
            ui::kit::zone_click(event.row, event.col);
        break;
    case InputEvent::right_click: push(Input{key::esc, false, 0, 0}); break;
    case InputEvent::none: break;
    }
}

void gather()
{
    if (ui::kit::backend == nullptr)
        return;
    InputEvent event;
    // Input beyond a full queue stays with the backend until there is room.
    for (int i = 0; i < events_per_round && queue.size() < queue_limit; ++i) {
        if (!ui::kit::backend->poll(event))
            break;
        dispatch(event);
    }
}

void wait_for_input(int timeout_ms)
{
    int fd = ui::kit::backend != nullptr ? ui::kit::backend->input_fd() : -1;
    if (idle_routine != nullptr) {
        idle_routine(fd, timeout_ms);
    } else if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, timeout_ms);
    }
}

// Clicks captured for a pop-up mean nothing once it has closed.
void drop_stale_clicks()
{
    if (capture_depth > 0)
        return;
    std::erase_if(queue, [](const Input& in) { return in.click; });
}

// Waits until the queue holds something; a backend with nothing more to give throws.
void wait_for_queue()
{
    for (;;) {
        gather();
        drop_stale_clicks();
        if (!queue.empty())
            return;
        ui::kit::show();
        if (ui::kit::backend == nullptr)
            throw ui::script_exhausted{};
        wait_for_input(ui::kit::backend->wait_cap_ms());
        gather();
        drop_stale_clicks();
        if (!queue.empty())
            return;
        ui::kit::backend->starved();
    }
}

}  // namespace

namespace ui::kit {

Input read_input()
{
    wait_for_queue();
    Input in = queue.front();
    queue.pop_front();
    return in;
}

void capture_clicks(bool on)
{
    capture_depth = std::max(0, capture_depth + (on ? 1 : -1));
    drop_stale_clicks();
}

void queue_key(int code)
{
    if (code != 0)
        push(Input{code, false, 0, 0});
}

void reset_input()
{
    queue.clear();
    capture_depth = 0;
}

}  // namespace ui::kit

void vSetIdle(v_idle_fn idle) { idle_routine = idle; }

int vKeyRead() { return ui::kit::read_input().code; }

int vKeyCheck()
{
    gather();
    drop_stale_clicks();
    if (queue.empty()) {
        ui::kit::show();
        wait_for_input(check_wait_ms);
        gather();
        drop_stale_clicks();
    }
    return queue.empty() ? 0 : queue.front().code;
}

// Pending input is thrown away unseen: a click in the backend's queue calls no zone.
void vKeyFlush()
{
    if (ui::kit::backend != nullptr) {
        InputEvent event;
        for (int i = 0; i < events_per_round && ui::kit::backend->poll(event); ++i) {
        }
    }
    queue.clear();
}
